// Choices a test or a user can make about the simulated bootstrap loader beyond its profile: where
// TI's documents say the loader answers otherwise than our default model, and where a real device
// is stricter than the default model. Every one is off by default, so that the default stays the
// loader our hosts are written against; the profile table (msp430_profile.cpp) gives the source of
// each.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor::sim {

struct LoaderOptions {
    // As TI documents it (SLAU319 section 2.4.4.3): a wrong password is acknowledged, and only the
    // refusal of the protected commands after it tells.
    bool ackWrongPassword = false;
    // As TI documents it (SLAU319 section 2.4.4.12): the TX BSL version command needs no password.
    bool openVersionCommand = false;
    // Stricter: loaders from 1.30 on reach 0x0100 and up in 16-bit words, so a write or read sent
    // to an odd start address reaches the word below it, one byte lower than sent.
    bool strictWordAccess = false;
    // Stricter: a mass erase only erases once its cycles add up to the cumulative mass erase time
    // the part's data sheet asks for (profiles that give one).
    bool strictMassErase = false;

    bool operator==(const LoaderOptions&) const = default;
};

// Names for options and help: "wrong-password-ack", "open-version" (TI's answers); "word-access",
// "mass-erase" (stricter); each group also takes "all".
std::string DocumentedAnswerNames();
std::string StrictnessNames();
// Sets the options a comma-separated list names; false (options untouched) for an unknown name.
bool ParseDocumentedAnswers(std::string_view list, LoaderOptions& options);
bool ParseStrictness(std::string_view list, LoaderOptions& options);

// Every option on: the loader as TI documents it and as strict as a real one ("--strict all
// --as-documented all").
LoaderOptions StrictAndDocumented();

}  // namespace vantor::sim
