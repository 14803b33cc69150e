/* Configuration space registers and bits, with the kernel's names and values. */
#ifndef _LINUX_PCI_REGS_H
#define _LINUX_PCI_REGS_H

/* Configuration space header, shared by every header type. */
#define PCI_VENDOR_ID 0x00
#define PCI_DEVICE_ID 0x02
#define PCI_COMMAND 0x04
#define PCI_COMMAND_MEMORY 0x2
#define PCI_COMMAND_MASTER 0x4
#define PCI_COMMAND_PARITY 0x40        /* parity error response */
#define PCI_COMMAND_SERR 0x100         /* SERR# enable */
#define PCI_COMMAND_INTX_DISABLE 0x400 /* INTx emulation disable */
#define PCI_STATUS 0x06
#define PCI_STATUS_CAP_LIST 0x10
#define PCI_CLASS_REVISION 0x08
#define PCI_HEADER_TYPE 0x0e
#define PCI_HEADER_TYPE_MFD 0x80 /* Multi-Function Device (possible) */
#define PCI_SECONDARY_BUS 0x19
#define PCI_CAPABILITY_LIST 0x34
#define PCI_BRIDGE_CONTROL 0x3e    /* type 1 header */
#define PCI_BRIDGE_CTL_PARITY 0x01 /* parity error response */
#define PCI_BRIDGE_CTL_SERR 0x02   /* SERR# forwarding */
#define PCI_CFG_SPACE_SIZE 256
#define PCI_CFG_SPACE_EXP_SIZE 4096

#define PCI_CAP_ID_PM 0x01
#define PCI_CAP_ID_MSI 0x05
#define PCI_CAP_ID_EXP 0x10
#define PCI_CAP_ID_MSIX 0x11
#define PCI_EXT_CAP_ID_ERR 0x0001
#define PCI_EXT_CAP_ID_DPC 0x001D

/* Power Management capability. */
#define PCI_PM_CTRL 4                 /* PM control and status register */
#define PCI_PM_CTRL_STATE_MASK 0x0003 /* current power state (D0 to D3) */

/* MSI capability. */
#define PCI_MSI_FLAGS 0x02 /* Message Control */
#define PCI_MSI_FLAGS_ENABLE 0x0001
#define PCI_MSI_FLAGS_64BIT 0x0080
#define PCI_MSI_ADDRESS_LO 0x04
#define PCI_MSI_ADDRESS_HI 0x08
#define PCI_MSI_DATA_32 0x08
#define PCI_MSI_DATA_64 0x0C

/* PCI Express capability. */
#define PCI_EXP_FLAGS 0x02          /* Capabilities register */
#define PCI_EXP_FLAGS_VERS 0x000f   /* Capability version */
#define PCI_EXP_FLAGS_TYPE 0x00f0   /* Device/Port type */
#define PCI_EXP_TYPE_ROOT_PORT 0x4  /* Root Port */
#define PCI_EXP_FLAGS_SLOT 0x0100   /* Slot implemented */
#define PCI_EXP_DEVCTL 0x08         /* Device Control */
#define PCI_EXP_DEVCTL_CERE 0x0001  /* Correctable Error Reporting En. */
#define PCI_EXP_DEVCTL_NFERE 0x0002 /* Non-Fatal Error Reporting Enable */
#define PCI_EXP_DEVCTL_FERE 0x0004  /* Fatal Error Reporting Enable */
#define PCI_EXP_DEVCTL_URRE 0x0008  /* Unsupported Request Reporting En. */

#define PCI_EXP_SLTCAP 0x14             /* Slot Capabilities */
#define PCI_EXP_SLTCAP_ABP 0x00000001   /* Attention Button Present */
#define PCI_EXP_SLTCAP_PCP 0x00000002   /* Power Controller Present */
#define PCI_EXP_SLTCAP_AIP 0x00000008   /* Attention Indicator Present */
#define PCI_EXP_SLTCAP_PIP 0x00000010   /* Power Indicator Present */
#define PCI_EXP_SLTCAP_HPC 0x00000040   /* Hot-Plug Capable */
#define PCI_EXP_SLTCAP_PSN 0xfff80000   /* Physical Slot Number */
#define PCI_EXP_SLTCTL 0x18             /* Slot Control */
#define PCI_EXP_SLTCTL_ABPE 0x0001      /* Attention Button Pressed Enable */
#define PCI_EXP_SLTCTL_PDCE 0x0008      /* Presence Detect Changed Enable */
#define PCI_EXP_SLTCTL_HPIE 0x0020      /* Hot-Plug Interrupt Enable */
#define PCI_EXP_SLTCTL_AIC 0x00c0       /* Attention Indicator Control */
#define PCI_EXP_SLTCTL_ATTN_IND_SHIFT 6 /* Attention Indicator shift */
#define PCI_EXP_SLTCTL_PCC 0x0400       /* Power Controller Control */
#define PCI_EXP_SLTSTA 0x1a             /* Slot Status */
#define PCI_EXP_SLTSTA_ABP 0x0001       /* Attention Button Pressed */
#define PCI_EXP_SLTSTA_PFD 0x0002       /* Power Fault Detected */
#define PCI_EXP_SLTSTA_MRLSC 0x0004     /* MRL Sensor Changed */
#define PCI_EXP_SLTSTA_PDC 0x0008       /* Presence Detect Changed */
#define PCI_EXP_SLTSTA_CC 0x0010        /* Command Completed */
#define PCI_EXP_SLTSTA_PDS 0x0040       /* Presence Detect State */
#define PCI_EXP_SLTSTA_DLLSC 0x0100     /* Data Link Layer State Changed */

/* Advanced Error Reporting: the Root Port's registers, from the capability's start. */
#define PCI_ERR_ROOT_COMMAND 0x2c               /* Root Error Command */
#define PCI_ERR_ROOT_CMD_COR_EN 0x00000001      /* correctable error reporting enable */
#define PCI_ERR_ROOT_CMD_NONFATAL_EN 0x00000002 /* non-fatal error reporting enable */
#define PCI_ERR_ROOT_CMD_FATAL_EN 0x00000004    /* fatal error reporting enable */
#define PCI_ERR_ROOT_STATUS 0x30                /* Root Error Status */
#define PCI_ERR_ROOT_COR_RCV 0x00000001         /* ERR_COR received */
#define PCI_ERR_ROOT_MULTI_COR_RCV 0x00000002   /* multiple ERR_COR */
#define PCI_ERR_ROOT_UNCOR_RCV 0x00000004       /* ERR_FATAL or ERR_NONFATAL received */
#define PCI_ERR_ROOT_MULTI_UNCOR_RCV 0x00000008 /* multiple ERR_FATAL or ERR_NONFATAL */
#define PCI_ERR_ROOT_FIRST_FATAL 0x00000010     /* first uncorrectable was fatal */
#define PCI_ERR_ROOT_NONFATAL_RCV 0x00000020    /* non-fatal received */
#define PCI_ERR_ROOT_FATAL_RCV 0x00000040       /* fatal received */
#define PCI_ERR_ROOT_AER_IRQ 0xf8000000         /* advanced error interrupt message number */
#define PCI_ERR_ROOT_ERR_SRC 0x34               /* Error Source Identification */

/* Downstream Port Containment. */
#define PCI_EXP_DPC_CAP 0x04                /* DPC Capability */
#define PCI_EXP_DPC_CTL 0x06                /* DPC control */
#define PCI_EXP_DPC_CTL_EN_FATAL 0x0001     /* Enable trigger on ERR_FATAL message */
#define PCI_EXP_DPC_CTL_EN_NONFATAL 0x0002  /* Enable trigger on ERR_NONFATAL message */
#define PCI_EXP_DPC_CTL_INT_EN 0x0008       /* DPC Interrupt Enable */
#define PCI_EXP_DPC_STATUS 0x08             /* DPC Status */
#define PCI_EXP_DPC_STATUS_TRIGGER 0x0001   /* Trigger Status */
#define PCI_EXP_DPC_STATUS_INTERRUPT 0x0008 /* Interrupt Status */

#endif
