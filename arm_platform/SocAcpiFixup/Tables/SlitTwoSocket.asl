/*
 * SLIT of the two-socket chip types (OEM Revision 0).
 * Static data table source; the firmware's SocAcpiFixup driver patches it at boot.
 */
[0004]                          Signature : "SLIT"
[0004]                       Table Length : 00000000
[0001]                           Revision : 01
[0001]                           Checksum : 00
[0006]                             Oem ID : "ZORV  "
[0008]                       Oem Table ID : "SOCPLAT "
[0004]                       Oem Revision : 00000000
[0004]                    Asl Compiler ID : "INTL"
[0004]              Asl Compiler Revision : 20200925

[0008]                         Localities : 0000000000000004
                       Locality   0 : 0A 0C 14 16
                       Locality   0 : 0C 0A 16 14
                       Locality   0 : 14 16 0A 0C
                       Locality   0 : 16 14 0C 0A
