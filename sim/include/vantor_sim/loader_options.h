// How closely the simulated bootstrap loader keeps to the loaders TI documents. The simulator
// stands in for real boards, so every profile starts as TI documents its loader and as strict as a
// real one (AsDocumented()); the kinder model our library was first written against, in which
// every option is off, is Lenient(), for the tests of the library's behaviour against it. The profile
// table (msp430_profile.cpp) gives the source of each rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor::sim {

// An options value made empty ({}) is the kinder model; name the options a case needs on it.
struct LoaderOptions {
    // As TI documents it (SLAU319 section 2.4.4.3): a wrong password is acknowledged, and only the
    // refusal of the protected commands after it tells.
    bool ackWrongPassword = false;
    // As TI documents it (SLAU319 section 2.4.4.12): the TX BSL version command needs no password.
    // Only loaders that have the command (1.50 on, the 2.x family excepted) show it.
    bool openVersionCommand = false;
    // Loaders from 1.30 on reach 0x0100 and up in 16-bit words: a write or read sent to an odd start
    // address reaches the word below it, one byte lower than sent, and a read of an odd length there
    // is refused.
    bool strictWordAccess = false;
    // A mass erase only erases once its cycles add up to the cumulative mass erase time the part's
    // data sheet asks for (profiles that give one: the F41x).
    bool strictMassErase = false;
    // The loader's UART runs 8E1 at its own rate, whatever the host set: after a change of rate
    // nothing sent at the old one is understood, and a host at another rate or framing hears its
    // answers garbled or not at all. Off: the loader follows the host's framing and hears the host
    // at any rate.
    bool strictLine = false;

    bool operator==(const LoaderOptions&) const = default;

    // Every option off: the kinder model our library was first written against.
    static LoaderOptions Lenient() { return {}; }
    // Every option on: the loader as TI documents it and as strict as a real one. What a profile
    // starts with.
    static LoaderOptions AsDocumented();
};

// Names for options and help: "wrong-password-ack", "open-version" (TI's answers); "word-access",
// "mass-erase", "line" (the stricter rules); each group also takes "all".
std::string DocumentedAnswerNames();
std::string StrictnessNames();
// Sets the options a comma-separated list names; false (options untouched) for an unknown name.
bool ParseDocumentedAnswers(std::string_view list, LoaderOptions& options);
bool ParseStrictness(std::string_view list, LoaderOptions& options);

}  // namespace vantor::sim
