/*
 * DSDT: the platform's namespace. SocAcpiFixup points the GNVS region at the global NVS area it
 * allocates, so the offset and length below are placeholders.
 */
DefinitionBlock ("", "DSDT", 2, "ZORV  ", "SOCPLAT ", 0x00000000)
{
    OperationRegion (GNVS, SystemMemory, 0xFFFF0000, 0x0100)
    Field (GNVS, AnyAcc, Lock, Preserve)
    {
        Offset (0x01),
        SCB1, 8,
        SCB2, 8,
        SCB3, 8,
        SMMU, 8,
        NUMA, 8,
        TPMP, 8,
        SCB4, 8,
        Offset (0x0B),
        ONE1, 8,
        SKT1, 8,
        Offset (0x11),
        BRDT, 8,
        Offset (0x1F),
        CHPT, 32
    }

    Scope (_SB)
    {
        Device (COM0)
        {
            Name (_HID, "ARMH0011")
            Name (_UID, Zero)
            Name (_CRS, ResourceTemplate ()
            {
                Memory32Fixed (ReadWrite, 0x94080000, 0x00001000)
                Interrupt (ResourceConsumer, Level, ActiveHigh, Exclusive) { 0x00000029 }
            })
        }

        Device (TPM0)
        {
            Name (_HID, "MSFT0101")
            Name (_UID, Zero)
            Method (_STA, 0, NotSerialized)
            {
                If ((TPMP != Zero))
                {
                    Return (0x0F)
                }
                Return (Zero)
            }
        }
    }
}
