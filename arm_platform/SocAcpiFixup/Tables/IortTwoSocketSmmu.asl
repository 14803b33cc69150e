/*
 * IORT of the two-socket chip types with SMMUv3 nodes.
 * Static data table source; the firmware's SocAcpiFixup driver patches it at boot.
 */
[0004]                          Signature : "IORT"
[0004]                       Table Length : 00000248
[0001]                           Revision : 00
[0001]                           Checksum : 00
[0006]                             Oem ID : "ZORV  "
[0008]                       Oem Table ID : "SOCPLAT "
[0004]                       Oem Revision : 00000000
[0004]                    Asl Compiler ID : "INTL"
[0004]              Asl Compiler Revision : 20200925

[0004]                         Node Count : 00000006
[0004]                        Node Offset : 00000030
[0004]                           Reserved : 00000000

[0001]                               Type : 00
[0002]                             Length : 0018
[0001]                           Revision : 00
[0004]                           Reserved : 00000000
[0004]                      Mapping Count : 00000000
[0004]                     Mapping Offset : 00000000
[0004]                           ItsCount : 00000001
[0004]                        Identifiers : 00000000

[0001]                               Type : 00
[0002]                             Length : 0018
[0001]                           Revision : 00
[0004]                           Reserved : 00000000
[0004]                      Mapping Count : 00000000
[0004]                     Mapping Offset : 00000000
[0004]                           ItsCount : 00000001
[0004]                        Identifiers : 00000001

[0001]                               Type : 04
[0002]                             Length : 0094
[0001]                           Revision : 01
[0004]                           Reserved : 00000000
[0004]                      Mapping Count : 00000004
[0004]                     Mapping Offset : 00000044
[0008]                       Base Address : 0000000140000000
[0004]              Flags (decoded below) : 00000009
                          COHACC Override : 1
                            HTTU Override : 0
                   Proximity Domain Valid : 1
[0004]                           Reserved : 00000000
[0008]                      VATOS Address : 0000000000000000
[0004]                              Model : 00000000
[0004]                         Event GSIV : 00000200
[0004]                           PRI GSIV : 00000201
[0004]                          GERR GSIV : 00000202
[0004]                          Sync GSIV : 00000203
[0004]                   Proximity Domain : 00000000
[0004]            Device ID Mapping Index : 00000000

[0004]                         Input base : 00008000
[0004]                           ID Count : 00002000
[0004]                        Output Base : 00008000
[0004]                   Output Reference : 00000030
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000BB00
[0004]                           ID Count : 00000100
[0004]                        Output Base : 0000BB00
[0004]                   Output Reference : 00000030
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000BA00
[0004]                           ID Count : 00000100
[0004]                        Output Base : 0000BA00
[0004]                   Output Reference : 00000030
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 00000000
[0004]                           ID Count : 00007FFF
[0004]                        Output Base : 00000000
[0004]                   Output Reference : 00000030
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0001]                               Type : 04
[0002]                             Length : 0080
[0001]                           Revision : 01
[0004]                           Reserved : 00000000
[0004]                      Mapping Count : 00000003
[0004]                     Mapping Offset : 00000044
[0008]                       Base Address : 0000200140000000
[0004]              Flags (decoded below) : 00000009
                          COHACC Override : 1
                            HTTU Override : 0
                   Proximity Domain Valid : 1
[0004]                           Reserved : 00000000
[0008]                      VATOS Address : 0000000000000000
[0004]                              Model : 00000000
[0004]                         Event GSIV : 00000208
[0004]                           PRI GSIV : 00000209
[0004]                          GERR GSIV : 0000020A
[0004]                          Sync GSIV : 0000020B
[0004]                   Proximity Domain : 00000002
[0004]            Device ID Mapping Index : 00000000

[0004]                         Input base : 0000B800
[0004]                           ID Count : 00000200
[0004]                        Output Base : 0000B800
[0004]                   Output Reference : 00000048
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000BC00
[0004]                           ID Count : 00000200
[0004]                        Output Base : 0000BC00
[0004]                   Output Reference : 00000048
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000B400
[0004]                           ID Count : 00000300
[0004]                        Output Base : 0000B400
[0004]                   Output Reference : 00000048
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0001]                               Type : 02
[0002]                             Length : 0074
[0001]                           Revision : 00
[0004]                           Reserved : 00000000
[0004]                      Mapping Count : 00000004
[0004]                     Mapping Offset : 00000024
[0008]                  Memory Properties : [IORT Memory Access Properties]
[0004]                    Cache Coherency : 00000001
[0001]              Hints (decoded below) : 00
                                Transient : 0
                           Write Allocate : 0
                            Read Allocate : 0
                                 Override : 0
[0002]                           Reserved : 0000
[0001]       Memory Flags (decoded below) : 03
                                Coherency : 1
                         Device Attribute : 1
[0004]                      ATS Attribute : 00000000
[0004]                 PCI Segment Number : 00000000
[0001]                  Memory Size Limit : 30
[0003]                           Reserved : 000000

[0004]                         Input base : 00008000
[0004]                           ID Count : 00002000
[0004]                        Output Base : 00008000
[0004]                   Output Reference : 00000060
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000BB00
[0004]                           ID Count : 00000100
[0004]                        Output Base : 0000BB00
[0004]                   Output Reference : 00000060
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000BA00
[0004]                           ID Count : 00000100
[0004]                        Output Base : 0000BA00
[0004]                   Output Reference : 00000060
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 00000000
[0004]                           ID Count : 00007FFF
[0004]                        Output Base : 00000000
[0004]                   Output Reference : 00000060
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0001]                               Type : 02
[0002]                             Length : 0060
[0001]                           Revision : 00
[0004]                           Reserved : 00000000
[0004]                      Mapping Count : 00000003
[0004]                     Mapping Offset : 00000024
[0008]                  Memory Properties : [IORT Memory Access Properties]
[0004]                    Cache Coherency : 00000001
[0001]              Hints (decoded below) : 00
                                Transient : 0
                           Write Allocate : 0
                            Read Allocate : 0
                                 Override : 0
[0002]                           Reserved : 0000
[0001]       Memory Flags (decoded below) : 03
                                Coherency : 1
                         Device Attribute : 1
[0004]                      ATS Attribute : 00000000
[0004]                 PCI Segment Number : 00000001
[0001]                  Memory Size Limit : 30
[0003]                           Reserved : 000000

[0004]                         Input base : 0000B800
[0004]                           ID Count : 00000200
[0004]                        Output Base : 0000B800
[0004]                   Output Reference : 000000F4
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000BC00
[0004]                           ID Count : 00000200
[0004]                        Output Base : 0000BC00
[0004]                   Output Reference : 000000F4
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0

[0004]                         Input base : 0000B400
[0004]                           ID Count : 00000300
[0004]                        Output Base : 0000B400
[0004]                   Output Reference : 000000F4
[0004]              Flags (decoded below) : 00000000
                           Single Mapping : 0
