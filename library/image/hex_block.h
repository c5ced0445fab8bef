// One run of at most 16 consecutive image bytes at a target address: the unit in which images are
// read, sorted, written and gathered into bootloader frames.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

class CHexBlock {
public:
    static constexpr const char* ClassName = "CHexBlock";
    static constexpr uint32_t MaxLength = 16;

    CHexBlock() = default;

    // Stores the address, then the bytes. More than 16 bytes is a critical error: result 0, the
    // length stays as it was (the new address is kept).
    int Load(const uint8_t* source, uint32_t address, uint32_t length);

    uint32_t GetAddress() const { return address_; }
    uint32_t GetLength() const { return length_; }

    // Copies min(length, destinationSize) bytes and reports the count in copied. Always 1.
    int GetData(uint8_t* destination, uint32_t destinationSize, uint32_t& copied) const;

    // Copies the bytes that fall inside the window [windowStart, windowStart + windowLength) to
    // destination[address - windowStart]; bytes outside the overlap are left alone. 1, or 0 after a
    // critical error about inconsistent window arithmetic.
    int Merge(uint8_t* destination, uint32_t windowStart, uint32_t windowLength);

    // The sign of (this address - other's address), with the exact difference where it fits in 32
    // signed bits; addresses more than 2^31 apart still compare the right way round.
    int32_t CompareAddress(const CHexBlock& other) const;

    void GetErrorText(std::string& text) const { text = errorText_; }
    const std::string& ErrorText() const { return errorText_; }

    // Shows the class's critical-error box and keeps its text as the last-error text.
    void CriticalError(const char* message, const char* operation);

private:
    std::string errorText_ = "No error";
    uint32_t address_ = 0;
    uint32_t length_ = 0;
    uint8_t data_[MaxLength] = {};
};

}  // namespace vantor
