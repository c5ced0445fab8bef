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

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_ADDITIONS_H */
