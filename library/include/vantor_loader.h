/*
 * vantor_loader.h - what newer bootstrap loaders can, and the two commands that make a job faster
 * with them: the change baud rate command and the erase check; and the flash's segments and the
 * erase of a whole section, for a job that erases no more than it writes.
 *
 * vantor.h's 31 functions speak the command set every MSP430 ROM loader has, at 9600 baud. Loaders
 * from version 1.40 on compare every write with the flash themselves, and loaders from 1.60 on
 * (2.x included, for the rate) add an erase check and a change of the line's rate (TI's bootloader
 * user's guide SLAU319: the command table of section 2.2, sections 2.4.4.7 and 2.4.4.8, and the
 * device tables of section 5). A program that knows this can skip its own read-back, check a
 * blank device without reading it, and move the image at 38400 baud instead of 9600. These
 * functions are additions: they are declared here rather than in vantor.h, which keeps its 31
 * functions and their meaning; a program that never calls them behaves as before.
 *
 * All four need an open port and a loader whose password was accepted (SetPasswordData_VANTOR or
 * SetPasswordFile_VANTOR): only then are the processor type and the loader's version known. They
 * return 1 for success and 0 for failure, with the reason for GetLastError_VANTOR, as the other
 * functions do; a call from a second thread while one runs is refused as vantor.h describes.
 * ChangeLoaderBaudRate_VANTOR and EraseCheck_VANTOR talk to the target and so may be ended by
 * RequestStop_VANTOR (vantor_additions.h): before a frame or while waiting for its answer, with
 * "Stopped on request".
 */
#ifndef VANTOR_LOADER_H
#define VANTOR_LOADER_H

#include "vantor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The abilities of GetLoaderAbilities_VANTOR; combined with |. */
enum {
    /* The loader compares every byte it writes with the flash and refuses the frame (answers A0)
     * when one differs: a write it acknowledged needs no read-back. From loader 1.40 on. */
    VantorLoaderVerifiesWrites = 0x01,
    /* The loader has the erase check command (EraseCheck_VANTOR). Loaders 1.60 to 1.x. */
    VantorLoaderEraseCheck = 0x02,
    /* The loader has the change baud rate command (ChangeLoaderBaudRate_VANTOR). From 1.60 on,
     * the 2.x loaders included. */
    VantorLoaderChangeBaudRate = 0x04,
    /* The loader has the set memory offset command, which reaches memory above FFFF. From 2.12
     * on (the F261x, FG461x and F47xx parts). */
    VantorLoaderMemoryOffset = 0x08,
    /* The packet loaders (5xx/6xx, FRxx): the CRC check command (CrcCheck_VANTOR). */
    VantorLoaderCrcCheck = 0x10,
    /* The packet loaders: the RX data block fast command, a write without an answer
     * (WriteFast_VANTOR). */
    VantorLoaderFastWrite = 0x20,
    /* The part keeps information segment A (1980-19FF) locked and the loader has the command that
     * unlocks and locks it (SetInfoALocked_VANTOR): the 5xx/6xx flash parts. */
    VantorLoaderInfoLock = 0x40
};

/* What the unlocked loader can: the flags above in *abilities, and in *fastestBaud the fastest
 * rate TI's table of the change baud rate command lists for the part's family (38400), or 9600
 * where the loader cannot change its rate; on the packet loaders (vantor_loader.h's loader families
 * below) VantorLoaderVerifiesWrites, VantorLoaderChangeBaudRate, VantorLoaderCrcCheck,
 * VantorLoaderFastWrite, VantorLoaderInfoLock on the parts with a locked segment A, and 115200.
 * Sends nothing. Both pointers are required; both are set
 * to 0 first. Fails before a password was accepted since the last target start, with "Bootloader
 * version not known: set the password first". */
VANTOR_API int GetLoaderAbilities_VANTOR(int32_t* abilities, uint32_t* fastestBaud);

/* One past the highest address the unlocked loader reaches on this part, in *end: 0x20000 on the
 * parts with flash up to 1FFFF whose loader has the set memory offset command, 0x10000 on every
 * other ROM loader part; on the packet loaders one past the part's highest memory address (0x45C00
 * on the F5438A), or 0x1000000 for a part the library has no map of. RxData_VANTOR, TxData_VANTOR, VerifyData_VANTOR, SectorErase_VANTOR, LoadPC_VANTOR and the
 * file functions take addresses below it; above FFFF the library sends the set memory offset
 * command before the first frame of each 64 KB page, and splits a frame that would cross into the
 * next page. Sends nothing. The pointer is required; *end is set to 0 first. Fails as
 * GetLoaderAbilities_VANTOR before a password was accepted. */
VANTOR_API int GetLoaderReach_VANTOR(uint32_t* end);

/* Moves loader and serial port to baud: sends the change baud rate command with the values of the
 * part's family for that rate, waits for its acknowledge (which still comes at the old rate),
 * switches the port to baud, waits 20 ms for the loader's clock to settle and sends a sync, which
 * the loader must answer at the new rate (the next command's frame follows that sync). Only with direct wiring (vantor_wiring.h): the bootloader adapter carries the loader's
 * protocol at 9600 baud only. The rate holds until the target starts again: InitializeTarget_VANTOR
 * and ResetTarget_VANTOR (the loader restarts at 9600), choosing the adapter with
 * SetWiring_VANTOR and Open_VANTOR bring the port back to the rate it was opened with.
 * Refused before anything is sent: with the adapter ("Baud rate change needs direct wiring: the
 * bootloader adapter carries the loader at 9600 baud only"), before a password was accepted (as
 * GetLoaderAbilities_VANTOR), on a loader without the command ("Bootloader 1.30 of the F149 has no
 * change baud rate command") and for a rate the family's table does not list ("Baud rate 57600 is
 * not one the F169's bootloader takes: 9600, 19200 or 38400"). A loader that does not acknowledge
 * leaves the port's rate as it was, with the acknowledge's text ("Unable to read ack\n..." or "Ack
 * failed, returned A0"); after A0 the loader still runs at the old rate, unlocked, and takes the
 * next command there. A loader that acknowledges and does not answer the sync at the new rate is
 * looked for at the old one: where it answers there, the call fails with "The bootloader
 * acknowledged 38400 baud but answers at 9600 baud only: the port is back at 9600 baud" and the
 * loader, still unlocked, takes the next command at 9600; where it answers at neither, with "The
 * bootloader acknowledged 38400 baud but answers neither at 38400 nor at 9600 baud: start again
 * with InitializeTarget_VANTOR" and the time-out's text, the port at the old rate. A port that
 * cannot take the rate after the loader took it fails with "The bootloader now runs at 38400 baud
 * but the port could not follow (...): start again with InitializeTarget_VANTOR". */
VANTOR_API int ChangeLoaderBaudRate_VANTOR(uint32_t baud);

/* Asks the loader whether the length bytes from address all hold 0xFF (address and length may be
 * odd; the range must lie within 0000 to FFFF), in pieces of at most FFFE bytes. Returns 1 when the
 * whole range is erased. Otherwise 0 with one of these texts, numbers in upper-case hexadecimal:
 * - "Not erased: 0200 bytes at E000 are not all FF": the loader found a byte other than FF in
 *   that piece of the range;
 * - "Erase check of 0200 bytes at E000 failed\n" followed by the text of what went wrong on the
 *   line, such as "Unable to read ack\nComm receive timed-out, 0 bytes available (00000000)" for a
 *   lost answer: nothing is known about the flash;
 * and, before anything is sent, "Unable to check erasure of 0000 bytes at E000: the range is
 * empty", "Unable to check erasure of 0200 bytes at FF00: the range runs past FFFF", the text of
 * GetLoaderAbilities_VANTOR before a password was accepted, "Bootloader locked: the last password
 * was not accepted" after a refused one (a locked loader refuses the check whatever the flash
 * holds), or "Bootloader 2.12 of the F2274 has no erase check command". Works with either wiring. */
VANTOR_API int EraseCheck_VANTOR(uint32_t address, uint32_t length);

/* Where the flash's two sections lie and what one segment erase (SectorErase_VANTOR) clears in
 * each, for the part the unlocked loader runs on: the information memory from infoStart up to
 * mainStart, the main memory from mainStart up (where a part's main memory starts, its data sheet
 * says: it may lie higher), each divided into segments aligned to their size (the family user's
 * guides, "Flash Memory Segmentation"). */
typedef struct VantorFlashSegments {
    uint32_t infoStart;       /* 0x1000 */
    uint32_t mainStart;       /* 0x1100 */
    uint32_t infoSegmentSize; /* 128 on the F1xx and F4xx parts, 64 on the F2xx */
    uint32_t mainSegmentSize; /* 512 */
    /* The first address of the information segment that an erase leaves as it is (segment A of
     * the F2xx parts, 0x10C0, locked by the flash controller after every reset), or 0 for none. */
    uint32_t lockedInfoSegment;
} VantorFlashSegments;

/* Fills *segments; sends nothing. On the packet loaders: information memory from 0x1800, main memory
 * from the part's first main address; segments of 128 and 512 bytes and segment A at 0x1980 on the
 * 5xx/6xx flash parts; sizes 0 on the FRAM parts (no segments, nothing locked). Fails with a NULL
 * pointer, and before a password was accepted with the text of GetLoaderAbilities_VANTOR (all
 * fields 0 then). */
VANTOR_API int GetFlashSegments_VANTOR(VantorFlashSegments* segments);

/* Erases the whole section that holds address, all of the main memory or all of the information
 * memory (but a locked segment), with the loader's erase main or info command (SLAU319 2.4.4.6;
 * every loader of the F1xx, F2xx and F4xx has it). The main memory's erase is sent as often as the
 * part's cumulative mass erase time asks, as a mass erase is. Password protected: fails before a
 * password was accepted (as GetLoaderAbilities_VANTOR), for an address below the flash ("Unable to
 * erase the section at 0200: it is neither main nor information memory") and with the
 * acknowledge's text where the loader refuses. The loader does not check the erase: EraseCheck_VANTOR
 * does, where the loader has it. May be ended by RequestStop_VANTOR before any of its frames. */
VANTOR_API int EraseMainOrInfo_VANTOR(uint32_t address);

/* The bootstrap loader generation the port speaks to. vantor.h's 31 functions speak the ROM
 * loader of the F1xx, F2xx and F4xx parts (VantorLoaderFamilyRom, the default). The 5xx/6xx parts
 * carry a flash bootstrap loader and the FRxx parts a FRAM bootstrap loader that both speak another
 * protocol: packets with a CRC-16 and 24-bit addresses, a one-byte acknowledge, then a data or
 * message packet (TI's SLAU319 chapter 3, SLAU550 chapter 4). With one of these chosen, the same
 * functions reach the newer parts through direct wiring (vantor_wiring.h):
 * InitializeTarget_VANTOR drives the same entry sequence on the lines; SetPasswordData_VANTOR sends
 * the 32-byte password (the bytes from FFE0, 32 x FF on a blank part) and reads the device
 * descriptor at 1A00, whose device ID becomes the processor type ("8105"); RxData_VANTOR,
 * TxData_VANTOR and VerifyData_VANTOR take addresses up to FFFFFF; MassErase_VANTOR sends the
 * loader's mass erase. A refusal of the loader's is told by its own text, "BSL answered 05: password
 * error" for a wrong password (on these parts a wrong password also erases the program: send the
 * erased password only to a part known blank or meant to be erased), with the kind
 * VantorFailureRefused.
 * What does not carry over to the newer loaders is refused before anything is sent: the patch
 * (SetPatchFile_VANTOR: "The FRAM bootstrap loader (FR2xx, FR4xx, FR5xx, FR6xx) needs no patch:
 * patch file not taken"; IsPatchRequired_VANTOR says 0), and, through the bootloader adapter,
 * InitializeTarget_VANTOR, ResetTarget_VANTOR, PowerOn_VANTOR and PowerOff_VANTOR ("The flash
 * bootstrap loader (F5xx, F6xx) is reached through direct wiring only: the bootloader adapter's
 * supply switch is the ROM loader's; nothing sent"). After the password the library reads the
 * loader's version answer (GetLoaderVersionBytes_VANTOR below); GetBootloaderVersion_VANTOR then
 * gives its command interpreter and API bytes, and the additions above work as on the ROM loader
 * where they carry over (abilities, reach, rate change, segments) and refuse the rest.
 * VantorLoaderFamilyAutomatic tells the generation from the loader's answer to one harmless
 * request, sent at every start of the target (InitializeTarget_VANTOR, ResetTarget_VANTOR) and,
 * where the target was not started through the port, before its first request: the byte 80
 * alone, which the ROM loader answers 90 as its sync (it then takes the next frame without a sync
 * of its own); where nothing answers within 100 ms, the rest of a TX BSL version packet (together
 * 80 01 00 19 E8 62), which the 5xx/6xx loader answers with its version (API 00) and the FRAM
 * loader with "BSL locked" (or its version, API 30). Never an erase or a password; with the
 * bootloader adapter, which starts the ROM loader only, nothing is sent and the ROM loader is
 * taken. */
enum {
    VantorLoaderFamilyRom = 0,      /* F1xx, F2xx, F4xx: the ROM bootstrap loader */
    VantorLoaderFamilyFlash5xx = 1, /* F5xx, F6xx: the flash bootstrap loader */
    VantorLoaderFamilyFram = 2,     /* FR2xx, FR4xx, FR5xx, FR6xx: the FRAM bootstrap loader */
    VantorLoaderFamilyAutomatic = 3 /* told from the loader's answer at the first start */
};

/* Chooses the loader generation for this process: kept, like the wiring, for every port
 * Open_VANTOR opens from now on, and set on the open port at once (which then forgets the part and
 * password it knew: the next SetPasswordData_VANTOR tells them anew). Sends nothing. Fails with an
 * unknown value ("SetLoaderFamily_VANTOR() called with an unknown loader family 7"), the choice
 * then unchanged. */
VANTOR_API int SetLoaderFamily_VANTOR(int32_t family);

/* The loader generation chosen, in *family (VantorLoaderFamilyRom until one is chosen). Fails with
 * a NULL pointer. */
VANTOR_API int GetLoaderFamily_VANTOR(int32_t* family);

/* The generation the port speaks to now, in *family: the chosen one when it is fixed
 * (VantorLoaderFamilyRom, VantorLoaderFamilyFlash5xx, VantorLoaderFamilyFram), the one found when
 * VantorLoaderFamilyAutomatic was chosen. Sends nothing. Fails with a NULL pointer, without an open
 * port, and while automatic has found nothing yet with "Loader family not known yet: start the
 * target first" (*family then VantorLoaderFamilyAutomatic). */
VANTOR_API int GetFoundLoaderFamily_VANTOR(int32_t* family);

/* The packet loader's answer to its TX BSL version command in version[0..3]: vendor, command
 * interpreter, API and peripheral interface version (SLAU319 section 3.7.3, SLAU550 4.1.5.7). The library
 * reads it after the password was accepted (the FRxx loaders answer it only then) and keeps it
 * until the target starts again. Sends nothing. Fails with a NULL pointer, before a password was
 * accepted ("Bootloader version not known: set the password first") and on the ROM loader ("The ROM
 * bootstrap loader has no version command: see GetLoaderAbilities_VANTOR"); version is set to 0
 * first. */
VANTOR_API int GetLoaderVersionBytes_VANTOR(uint8_t version[4]);

/* The part's ID as a number in *id: on the packet loaders the device ID of the device descriptor
 * (0x8105 for the FR5969; GetProcessorType_VANTOR gives it as "8105"), on the ROM loader the chip
 * ID the processor information read gives. Sends nothing; fails with a NULL pointer and before a
 * password was accepted (*id set to 0 first). */
VANTOR_API int GetDeviceId_VANTOR(uint32_t* id);

/* Writes length bytes from data to address with the packet loader's RX data block fast command,
 * which the loader does not answer (SLAU319 chapter 3, "RX Data Block Fast"; SLAU550 Table 4-9), in blocks that fill the
 * loader's buffer. Success means the frames arrived on the line, not that the memory holds them:
 * verify with CrcCheck_VANTOR. On the 5xx/6xx flash parts, which hear nothing while their flash
 * programs, each block goes as the answered RX data block instead, whose message comes when the
 * block is programmed and checked: the next block is never sent into the deaf time, and success
 * there also means the loader's write check passed. Only on a loader with VantorLoaderFastWrite, after a password was
 * accepted; the range must lie below GetLoaderReach_VANTOR and, while information segment A is
 * locked, keep out of it. Refused before anything is sent otherwise. May be ended by
 * RequestStop_VANTOR before any of its frames. */
VANTOR_API int WriteFast_VANTOR(uint32_t address, uint32_t length, const uint8_t* data);

/* The loader's CRC-16-CCITT (polynomial 1021, seed FFFF) over length bytes from address in *crc
 * (SLAU319 chapter 3, "CRC Check"; SLAU550 4.1.5.4), asked in pieces the command takes and combined so that *crc
 * equals HostCrc16_VANTOR over the whole range's bytes. Only on a loader with VantorLoaderCrcCheck,
 * after a password was accepted; length at least 1. *crc set to 0 first. May be ended by
 * RequestStop_VANTOR before any of its frames. */
VANTOR_API int CrcCheck_VANTOR(uint32_t address, uint32_t length, uint16_t* crc);

/* The same CRC as CrcCheck_VANTOR over length bytes of data, computed on the host: what a range
 * that holds those bytes gives. Needs no port and sends nothing; fails with a NULL pointer (length
 * 0 gives FFFF, the seed). */
VANTOR_API int HostCrc16_VANTOR(const uint8_t* data, uint32_t length, uint16_t* crc);

/* Unlocks (locked 0) or locks again (locked 1) information segment A, 1980-19FF, of a part that
 * keeps it locked (VantorLoaderInfoLock), with the loader's unlock/lock info command (SLAU319
 * chapter 3, "Unlock and Lock Info"), which toggles: the library keeps the state, which every target start resets to
 * locked, and sends the command only when the state changes. While it is locked, TxData_VANTOR,
 * WriteFast_VANTOR, SectorErase_VANTOR and the file writes that would touch the segment are
 * refused before anything is sent with "Information segment A (1980-19FF) is locked: unlock it
 * first (SetInfoALocked_VANTOR)"; MassErase_VANTOR keeps the segment either way, as the loaders
 * do. Fails before a password was accepted and on a part without the lock ("The FR5969 has no
 * locked information segment A"). */
VANTOR_API int SetInfoALocked_VANTOR(int32_t locked);

/* Erases the part's program the way its family documents and unlocks the loader with the erased
 * password (32 x FF), saying on the status channel what it does: the 5xx/6xx, FR5xx/FR6xx and FR23xx
 * parts get the loader's mass erase, then the erased password; the FR4xx parts, which have no mass
 * erase command, TI's production flow (SLAU550 4.1.5.2, RX Password): the erased password, which a programmed part
 * refuses while it erases itself (a silent pause, waited for), then the erased password again.
 * Where a FRAM part's erase sends no message (the FR5xx/FR6xx mass erase, a wrong password) the
 * library waits 2 s, the figure of TI's production scripts, not the whole answer time-out.
 * Information segment A and the loader are kept. Only on the packet families, after a target start
 * through direct wiring; the processor type and version are known afterwards as after a password.
 * May be ended by RequestStop_VANTOR before any of its frames. */
VANTOR_API int EraseAndUnlock_VANTOR(void);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_LOADER_H */
