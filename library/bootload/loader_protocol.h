// The seam between the engine and a bootstrap loader's protocol. The engine (CBootloadPort) speaks
// to the loader in requests of the loader's own words (write, read, erase, password, load PC,
// erase check, rate change) and hears an answer; how a request looks on the wire (the sync, the
// header, the length and checksum fields, the command codes) and how an answer is checked and
// told refused or garbled belong to the protocol behind this interface, one implementation per
// loader generation (rom_loader_protocol.h for the F1xx/F2xx/F4xx ROM loader).
//
// A protocol reaches the port only through a LoaderLink: bytes out, bytes in by a deadline. The
// port behind the link keeps what does not depend on the loader: the stop points (a stop is taken
// before a request's first byte, never within it), the wire trace and the log channel, and the
// last failure's text and kind. A protocol sets that text where a request fails, so a failed
// request leaves the same text whichever step of it failed.
//
// One thread, one request at a time, as the port itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vantor {

// The port as a protocol sees it.
class LoaderLink {
public:
    virtual ~LoaderLink() = default;

    // Sends count bytes as one write of the port. 0 when they cannot leave, or when a stop has
    // ended the running operation (nothing further is sent then); the failure's text is set.
    virtual int Send(const uint8_t* data, uint32_t count) = 0;
    // Waits until count bytes have come, at most timeoutMs from now, and takes them; read says
    // how many it took. 0 with the failure's text: kind NoAnswer when the time passed, Port when
    // the port failed, Stopped when a stop ended the wait.
    virtual int Receive(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs) = 0;
    // Takes the byte that waits on the line when exactly one waits (a refusal in place of a longer
    // answer); false when none or more wait, and once a stop has ended the operation.
    virtual bool TakeLoneByte(uint8_t& byte) = 0;
    // A stop point: true when the running operation is to end here; the stop's text is then set.
    virtual bool StopHere() = 0;
    // Sets the failure's text and kind (a VantorFailure value) and returns 0. Once a stop has ended
    // the operation, the stop's text stays.
    virtual int Fail(int32_t kind, std::string text) = 0;
    // The last failure's text and kind, for a failure that tells of the step beneath it.
    virtual const std::string& FailureText() const = 0;
    virtual int32_t FailureKind() const = 0;
    // What the wiring adds to a failure when nothing at all has come from the target since the
    // loader was started: empty where the wiring cannot have failed to start it.
    virtual std::string NothingHeardHint() const = 0;
};

// The requests every loader generation knows, in the loader's words.
enum class LoaderCommand {
    Write,            // data to address
    Read,             // length bytes from address into the answer
    MassErase,        // the whole flash (the main memory and the information memory)
    SegmentErase,     // the segment that holds address
    MainOrInfoErase,  // all of the main memory, or all of the information memory: the one holding address
    Password,         // data: the password that unlocks the protected commands
    LoadPC,           // run from address
    EraseCheck,       // whether the length bytes from address all hold 0xFF
    ChangeRate,       // data: the loader's clock and rate settings for a new rate (from the part's profile)
    // The 64 KB page the addresses of the requests that follow lie in: address's upper 16 bits,
    // where a loader reaches memory above 0xFFFF through such a page (its low 16 bits are 0).
    SetMemoryOffset,
    // The requests of the packet loaders (5xx/6xx and FRxx), which the ROM loader lacks. Their
    // answers go to readInto, which holds the answer's bytes: the CRC low byte first (2), the
    // version's four bytes (4), the buffer size low byte first (2); UnlockInfo answers nothing.
    CrcCheck,    // the loader's CRC-16-CCITT of the length bytes from address
    Version,     // the loader's version: vendor, command interpreter, API, interface
    BufferSize,  // how many bytes of a command the loader's buffer takes
    UnlockInfo,  // toggles the lock of the information segment that holds calibration data
};

struct LoaderRequest {
    LoaderCommand command = LoaderCommand::Read;
    uint32_t address = 0;
    uint32_t length = 0;  // bytes to read or to check; a write's length is data's
    std::span<const uint8_t> data{};
    // A write the loader need not answer, where it has such a write (the packet loaders' fast
    // write): Acknowledged then tells only that the write arrived whole, not that it was written,
    // so the caller reads it back. A loader without such a write answers it as any other.
    bool unanswered = false;
};

// What came of a request.
enum class LoaderAnswer {
    NotSent,       // it never left: a check refused it, a stop came first, or the line failed
    Failed,        // it left, but no usable answer came (none, too short, garbled)
    Refused,       // the loader said no: locked, a command it lacks, a check that found otherwise
    Acknowledged,  // done
    Data,          // a read's bytes, checked, are in the caller's buffer
};

// What a protocol can carry.
struct ProtocolLimits {
    uint32_t addressBits;   // width of the addresses its requests carry
    uint32_t maxWriteData;  // data bytes of one write or password request
    bool evenWriteData;     // whether a write's data must be an even number of bytes
    uint32_t maxReadData;   // bytes one read answer can carry
};

class LoaderProtocol {
public:
    virtual ~LoaderProtocol() = default;

    virtual const ProtocolLimits& Limits() const = 0;
    // A new loader session on the same port: the port was opened, or the target was started
    // again. nothingHeardYet: the loader was just started by lines that may not have started it,
    // so until a byte of it comes a silence is told with the link's hint; false keeps what was
    // heard before.
    virtual void StartSession(bool nothingHeardYet) = 0;
    // 1 when the loader listens at the line's rate now, without a command; the next request may
    // count on it. 0 with the failure's text otherwise.
    virtual int Probe() = 0;
    // 0 with a Usage failure's text when write data of dataLength bytes cannot go in one request.
    virtual int CheckWriteData(uint32_t dataLength) = 0;
    // Sends the request and takes its answer. A read's bytes go to readInto, which holds
    // request.length bytes; other requests leave it alone. Every answer but Acknowledged and
    // Data comes with the failure's text set.
    virtual LoaderAnswer Exchange(const LoaderRequest& request, std::span<uint8_t> readInto) = 0;
    // The sequence number the next frame carries, where the protocol numbers its frames.
    virtual uint8_t FrameSequenceNumber() const = 0;
};

}  // namespace vantor
