/*
 * vantor_wiring.h - reaching the target without the bootloader adapter: direct DTR/RTS wiring.
 *
 * vantor.h's 31 functions reach the target through the bootloader adapter, whose letter commands
 * switch the target's supply and drive its reset and TEST lines. Many boards are wired instead as
 * TI's bootloader documents propose: a serial cable whose DTR line drives the target's RST/NMI pin
 * and whose RTS line drives its TEST pin (TCK on parts with dedicated JTAG pins), the target
 * powered by the board. This header adds the choice between the two. It is an addition: a program
 * that never calls SetWiring_VANTOR gets the adapter, byte for byte as before, and the 31
 * functions keep their names, arguments and results with either wiring.
 *
 * With direct wiring the 31 functions do what the wiring can:
 * - The loader's frames (sync 0x80, commands, acknowledges, the patch, the file transfers) are
 *   the same bytes as through the adapter; they go straight to the target.
 * - InitializeTarget_VANTOR drives the bootstrap loader's entry sequence on the lines: reset low,
 *   two rising edges on TEST, reset released while TEST is high, then TEST low. Its argument
 *   (power off first) is taken and has no effect: there is no supply to switch. Like the
 *   adapter's sequence it does not check that the loader answers; a cable that does not match the
 *   wiring set here shows at the next loader command, which fails with "Unable to read ack" and
 *   the time-out text (no answer came). When nothing at all has come from the target since the
 *   entry sequence, a third line says so: "No answer from the bootstrap loader since the entry
 *   sequence: the cable may not be the wiring chosen (TI's interface or a TTL cable, an inverted
 *   or swapped line, TCK); nothing was sent past the sync". A log line (NotifyLogHost) names the
 *   wiring it used.
 * - ResetTarget_VANTOR pulses reset with TEST low, so the target starts its own program.
 * - InitializeAdapter_VANTOR sends nothing and succeeds; its status lines say that there is no
 *   adapter ("No adapter: direct DTR/RTS wiring"). GetAdapterInfo_VANTOR succeeds with version 0
 *   and serial number 0, its usual "no identification accepted" values.
 * - PowerOn_VANTOR and PowerOff_VANTOR send nothing, leave the lines alone and return 1, so that a
 *   job that ends with a power-off still succeeds; their status line says that nothing was
 *   switched ("No supply switch on direct wiring: target supply not switched") instead of
 *   "Target powered up" or "Target powered down". Open_VANTOR and Close_VANTOR run PowerOff as
 *   always and so report the same line.
 * - PollTargetSignal_VANTOR fails with "No target signal on direct wiring": only the adapter
 *   samples one.
 * - Line levels: each line change is one DTR or RTS request to the port; a port that cannot drive
 *   its modem lines (a pseudo-terminal) makes InitializeTarget_VANTOR and ResetTarget_VANTOR fail
 *   with the serial port's text ("Couldn't set DTR on port ..."). Between operations the lines
 *   rest at reset high and TEST low, so the target runs. CCommPort opens a port with both lines
 *   cleared, which on TI's interface holds reset low until the wiring puts the lines at rest.
 */
#ifndef VANTOR_WIRING_H
#define VANTOR_WIRING_H

#include "vantor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The wiring argument of SetWiring_VANTOR. */
enum {
    VantorWiringAdapter = 0, /* the bootloader adapter (the default) */
    VantorWiringDirect = 1   /* DTR and RTS drive the target's reset and TEST pins */
};

/* Flags of direct wiring; combine them with |. 0 is TI's RS-232 reference interface, which
 * inverts the reset line twice and TEST once: DTR asserted leaves RST/NMI high (released), RTS
 * asserted pulls TEST low. */
enum {
    /* A USB-to-TTL cable wired straight: each pin is low while its line is asserted. */
    VantorWiringTtl = 0x01,
    /* One more inverter on the line to RST/NMI. */
    VantorWiringInvertReset = 0x02,
    /* One more inverter on the line to TEST. */
    VantorWiringInvertTest = 0x04,
    /* RTS drives RST/NMI and DTR drives TEST. */
    VantorWiringSwapLines = 0x08,
    /* A part with dedicated JTAG pins: the entry pattern runs on TCK the other way round (TCK
     * falls twice while reset is low and is low when reset rises; TI's bootloader user's guide
     * SLAU319, section 1.3.1.2). */
    VantorWiringEntryOnTck = 0x10
};

/* Chooses how the library reaches the target. The choice is remembered, like the window of
 * RegisterHWND_VANTOR: it holds for the open port at once and for every port Open_VANTOR opens
 * later. Choosing direct wiring on an open port puts its lines at rest (reset high, TEST low);
 * choosing the adapter clears DTR and RTS as opening a port does. Works with or without an open
 * port. Returns 1; 0 for a wiring other than the two above ("SetWiring_VANTOR() called with an
 * unknown wiring 2"), flags with bits other than the five above ("SetWiring_VANTOR() called with
 * unknown flags 0x40") or flags with the adapter ("SetWiring_VANTOR() called with flags for the
 * adapter"), and then nothing changes. A failed line request on an open port leaves the choice
 * made and returns 0 with the serial port's text. */
VANTOR_API int SetWiring_VANTOR(int32_t wiring, int32_t flags);

/* The wiring and flags chosen last (VantorWiringAdapter and 0 until SetWiring_VANTOR succeeds).
 * Both pointers are required. Works with or without an open port. */
VANTOR_API int GetWiring_VANTOR(int32_t* wiring, int32_t* flags);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_WIRING_H */
