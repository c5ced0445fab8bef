/*
 * vantor_additions.h - what this library adds to the interface of vantor.h.
 *
 * vantor.h declares the library's 31 original functions, and they keep their meaning. Functions
 * this library adds are declared here, beside it: a program written for the 31 builds and runs
 * as before, and a program that uses an addition says so by including this header. The
 * conventions of vantor.h hold here too.
 */
#ifndef VANTOR_ADDITIONS_H
#define VANTOR_ADDITIONS_H

#include "vantor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Stopping an operation ----
 *
 * A long operation (a 60 KB image takes minutes at 9600 baud) can be asked to end early: by a
 * signal handler for SIGINT or SIGTERM, by a Stop button whose click the window's dispatch
 * callback handles while the library waits, or by another thread.
 *
 * Stoppable are the operations that talk to the target: InitializeAdapter, InitializeTarget,
 * ResetTarget, PollTargetSignal, MassErase, SectorErase, RxData, TxData, VerifyData, LoadPC,
 * SetPasswordData, SetPasswordFile, WriteFile, VerifyFile and ReadFile (each with _VANTOR). One
 * of them ends at its next stop point: before its next frame to the bootstrap loader (never in
 * the middle of one), in one of the adapter's pauses, or while it waits for an answer. It returns
 * 0 with the text "Stopped on request"; WriteFile, VerifyFile and ReadFile say how far they came,
 * in hexadecimal image bytes ("Write stopped on request after 1200 of F000 bytes"), and ReadFile
 * writes no file. It sends nothing further to the target, which stays as the stop found it: switch
 * it off with PowerOff_VANTOR, or start again with InitializeTarget_VANTOR.
 *
 * One request ends one operation: the operation it ends takes it. A request made while no
 * stoppable operation runs stays pending, and the next stoppable operation fails at once with
 * "Stopped on request", before it sends anything. Open_VANTOR, Close_VANTOR, PowerOn_VANTOR and
 * PowerOff_VANTOR are never stopped, so that a caller can always leave the target safe; they, the
 * functions that do not talk to the target, and calls refused before they run (no open port, a
 * NULL argument) all leave a pending request pending, so that no request is lost.
 */

/* Asks the running stoppable operation, or else the next one, to stop. Async-signal-safe: it only
 * sets a lock-free flag. With ClearStop_VANTOR it is the only function that may be called from a
 * signal handler or from code run by the window's dispatch callback while a library call runs, and
 * the only one that another thread may call with effect while a call runs (other functions are
 * then refused, see vantor.h). */
VANTOR_API void RequestStop_VANTOR(void);

/* Withdraws a request that no operation has taken yet, and does nothing otherwise. Call it before
 * an operation that an earlier request must not stop, for example one made after the operation it
 * was meant for had already ended. May be called wherever RequestStop_VANTOR may. */
VANTOR_API void ClearStop_VANTOR(void);

/* ---- A mass erase known to be complete ----
 *
 * Some parts need more than one mass erase: the MSP430F41x data sheets ask for a cumulative mass
 * erase time of 200 ms, which one erase cycle of the flash controller falls short of. The loader
 * cannot tell which part it runs on before a password was accepted. MassErase_VANTOR therefore
 * sends one erase frame unless this target session's password already named such a part (then it
 * sends the erase as often as the data sheet's worst case asks, 19 times), and the password step
 * with 32 bytes 0xFF that follows it completes the erase when it learns the part needs more.
 */

/* Mass-erases the target and succeeds only once its flash is known erased. Where the part is
 * already known, as MassErase_VANTOR. Where it is not, one erase frame, then the password frame
 * with 32 bytes 0xFF and the processor information read, which tell the part (and so
 * GetProcessorType_VANTOR and GetBootloaderVersion_VANTOR), and the repeated erase on a part that
 * needs more. The loader is then unlocked; a loader up to 1.10 still needs SetPasswordData_VANTOR
 * for its patch before memory commands, and GetPasswordData_VANTOR keeps what it had. When the
 * password is not taken, the status line "Mass erase not confirmed" and 0 with the text "Mass
 * erase not confirmed: the part could not be told, and its flash may still hold its program\n"
 * followed by the password step's text ("Ack failed, returned A0", "Unable to read ack\n...").
 * Stoppable like MassErase_VANTOR. */
VANTOR_API int MassEraseCompletely_VANTOR(void);

/* ---- Further image file types ----
 *
 * WriteFile_VANTOR, VerifyFile_VANTOR, SetPasswordFile_VANTOR and ReadFile_VANTOR take, beside
 * VantorFileTiTxt (1) and VantorFileIntelHex (2) of vantor.h, the types below; 3 to 9, like every
 * other number, stay refused with "Unrecognized file type %d". As with the first two, the library
 * reads a file as the type it is given and never guesses from the name or the content.
 *
 * These types are read strictly, by the readers that vantor and the dialog programs check image
 * files with: a file whose meaning is in any doubt (a wrong checksum or record count, two values
 * for one address, text after the end record, a segment beyond the file's end) is refused whole,
 * with "<format> file <path>: " and the reader's text, which names the line or the part of the
 * file at fault. Addresses are 32 bits wide; data above the loader's reach is refused when the
 * image is to be written or verified, as for the first two types. The "\nRead %04lX bytes from
 * %s" log notification and the file-error texts ("%1 was not found." ...) are the same for all.
 */
enum {
    /* Motorola S-record (.s19, .s28, .s37, .srec, .mot): S1, S2 and S3 data records, an S0 header,
     * S5 or S6 record counts and one S7, S8 or S9 end record, each checked. ReadFile_VANTOR writes
     * an S0 header without text, one data record per 16 bytes or fewer (S1 while every address
     * fits 16 bits, else S2 for 24 bits, else S3), the S5 count of data records (S6 above FFFF of
     * them) and the end record that matches the data records (S9, S8, S7) with address 0. */
    VantorFileSRecord = 10,
    /* A linked 32-bit little-endian MSP430 ELF executable (.elf, .out): the file bytes of each
     * loadable (PT_LOAD) segment at its load address; what a segment holds beyond them (.bss) is
     * zeroed by the program at run time and not written. Only read: ReadFile_VANTOR refuses it
     * before it reads the target ("ELF files are only read: ..."). */
    VantorFileElf = 11
};

/* ---- The kind of the last failure ----
 *
 * GetLastError_VANTOR gives the text of the last failure, for a person to read. A program that
 * acts on a failure (an exit status, a retry, a hint to the operator) asks for its kind instead:
 * the kind is set together with the text, by the same call and on the same terms, and the texts
 * may grow more precise while the kinds stay. Where a failure passes on the text of a step it ran
 * ("Unable to read ack\n" and the serial port's text), it passes on that step's kind too.
 */
enum {
    /* No call has failed since the library was loaded. */
    VantorFailureNone = 0,
    /* The serial port: it could not be opened (Open_VANTOR, any reason), or the system refused a
     * read, a write or a line setting on the open port. */
    VantorFailurePort = 1,
    /* The adapter or the target did not answer in time, or not in a usable form: no acknowledge,
     * a byte that is neither acknowledge nor negative acknowledge, a short or garbled read answer
     * (wrong header, length or checksum). */
    VantorFailureNoAnswer = 2,
    /* The bootstrap loader refused: its negative acknowledge (A0) to a frame, a password it
     * acknowledged and showed wrong by refusing the command after it, or a command that needs the
     * password the loader did not take. */
    VantorFailureRefused = 3,
    /* Target memory is not what was expected: a verify found a difference or got fewer bytes
     * than it compares (VerifyData_VANTOR, VerifyFile_VANTOR, TxData_VANTOR and WriteFile_VANTOR
     * with verify), or the erase check found a byte that is not FF. */
    VantorFailureMismatch = 4,
    /* An image or patch file: it cannot be opened, read, parsed or written, it holds data the
     * bootloader cannot reach (above FFFF), or it lacks what the call needs (the password). */
    VantorFailureImage = 5,
    /* A stop request ended the operation (RequestStop_VANTOR): the text is "Stopped on request"
     * or says how far a file transfer came. */
    VantorFailureStopped = 6,
    /* The call could not work as made, and nothing was sent: no open port, a NULL argument, a
     * size or address the bootloader cannot take, a patch file not set, a buffer too small. */
    VantorFailureUsage = 7,
    /* Refused because another thread's call runs (see vantor.h); the calling thread's text is the
     * refusal's, and so is its kind. */
    VantorFailureBusy = 8,
    /* Anything else: what this loader or this wiring cannot do (a command the loader version
     * lacks, a baud rate outside its table, no password taken yet), and running out of memory. */
    VantorFailureOther = 9
};

/* The kind of the failure whose text GetLastError_VANTOR gives on the calling thread: one of the
 * VantorFailure values. Like GetLastError_VANTOR it may be called from any thread: a thread with a
 * refusal of its own gets VantorFailureBusy at once; otherwise, while another thread's call runs,
 * it gets VantorFailureBusy as GetLastError_VANTOR gets its own refusal text. A successful call
 * leaves the kind as it leaves the text. Never fails. */
VANTOR_API int32_t GetLastErrorKind_VANTOR(void);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_ADDITIONS_H */
