// The F1xx/F2xx/F4xx ROM bootstrap loader's protocol (TI's SLAU319, section 2): a sync byte the
// loader answers before each frame, a frame of header, command, the length twice (L1, L2), a
// 16-bit address and length, the data and a checksum; one acknowledge byte in answer, or for a
// read a data frame of the same shape.
#pragma once

#include <span>

#include "bootload/loader_protocol.h"
#include "bootload/part_profile.h"

namespace vantor {

// The loader's checksum over a frame without its two checksum bytes: the inverted XOR of the
// 16-bit little-endian words, CKL (low byte) over the bytes at even offsets, CKH (high byte) over
// those at odd offsets. Frames we send and read answers we receive use the same one.
uint16_t BslChecksum(std::span<const uint8_t> frame);

class RomLoaderProtocol final : public LoaderProtocol {
public:
    RomLoaderProtocol(LoaderLink& link, const LoaderFamily& family);

    const ProtocolLimits& Limits() const override;
    void StartSession(bool nothingHeardYet) override;
    int Probe() override;
    int CheckWriteData(uint32_t dataLength) override;
    LoaderAnswer Exchange(const LoaderRequest& request, std::span<uint8_t> readInto) override;
    uint8_t FrameSequenceNumber() const override { return sequenceNumber_; }
    // A sync the port made itself was answered (the automatic family's probe): the loader waits
    // for a frame's header, and the next frame goes without a sync of its own.
    void TakeSyncMadeAhead()
    {
        syncedAhead_ = true;
        loaderHeard_ = true;
    }

private:
    // The sync byte and its acknowledge.
    int Sync();
    // One frame: the sync (unless one was made ahead of it), header, data and checksum.
    int SendFrame(uint8_t command, uint16_t address, uint16_t length, std::span<const uint8_t> data);
    // The acknowledge of a frame, waited for extraTimeoutMs beyond the usual time.
    LoaderAnswer ReadAck(uint32_t extraTimeoutMs);
    // A read's data frame into readInto; a lone refusal byte in its place is told as such.
    LoaderAnswer ReadAnswer(uint32_t address, std::span<uint8_t> readInto);

    LoaderLink& link_;
    const LoaderFamily& family_;
    uint8_t sequenceNumber_ = 0;
    // Some byte came from the target since the session started (or was never in doubt).
    bool loaderHeard_ = true;
    // The loader has answered a sync and waits for a frame's header (after a rate change).
    bool syncedAhead_ = false;
};

}  // namespace vantor
