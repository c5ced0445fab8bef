#include "output/part_table.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "bootload/part_memory.h"
#include "output/hex_text.h"
#include "output/standard_output.h"

namespace vantor::cli {

namespace {

// "2 KB", "256 B", "59.75 KB": exact, as the map is.
std::string Size(uint32_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    if (bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KB";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f KB", bytes / 1024.0);
    return text;
}

std::string Span(AddressSpan span)
{
    return Hex4(span.first) + "-" + Hex4(span.last);
}

std::string Upper(const std::string& text)
{
    std::string upper;
    for (const char c : text)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.starts_with("MSP430") ? upper.substr(6) : upper;
}

std::string ChipIds(const PartMemory& part)
{
    return Hex4(part.chipId) + (part.otherChipId != 0 ? "/" + Hex4(part.otherChipId) : "");
}

std::string Json(const std::vector<const PartMemory*>& parts)
{
    std::string text = "{\"parts\":[";
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartMemory& p = *parts[i];
        text += (i == 0 ? "" : ",");
        text += "{\"name\":\"" + std::string(p.name) + "\",\"chip_id\":\"" + Hex4(p.chipId) + "\"";
        if (p.otherChipId != 0)
            text += ",\"other_chip_id\":\"" + Hex4(p.otherChipId) + "\"";
        text += ",\"group\":\"" + ChipIdGroupName(p.chipId) + "\"";
        text += ",\"ram\":\"" + Span(p.ram) + "\"";
        if (!p.ramMirror.Empty())
            text += ",\"ram_mirror\":\"" + Span(p.ramMirror) + "\"";
        text += ",\"info\":\"" + Span(InfoSpan) + "\",\"info_segment\":" + std::to_string(p.infoSegment);
        text += ",\"info_a_locked\":" + std::string(p.infoALocked ? "true" : "false");
        text += ",\"main\":\"" + Span(p.main) + "\",\"main_segment\":" + std::to_string(p.mainSegment) + "}";
    }
    return text + "]}";
}

const char* KindName(PacketPartKind kind)
{
    switch (kind) {
    case PacketPartKind::Flash5xx: return "5xx/6xx flash";
    case PacketPartKind::FramFr5: return "FR5xx/FR6xx";
    case PacketPartKind::FramFr23: return "FR23xx";
    case PacketPartKind::FramFr4: return "FR4xx";
    }
    return "";
}

std::string PacketJson(const std::vector<const PacketPartMemory*>& parts)
{
    std::string text = ",\"packet_parts\":[";
    for (size_t i = 0; i < parts.size(); ++i) {
        const PacketPartMemory& p = *parts[i];
        text += (i == 0 ? "" : ",");
        text += "{\"name\":\"" + std::string(p.name) + "\",\"device_id\":\"" + Hex4(p.deviceId) + "\"";
        text += ",\"family\":\"" + std::string(KindName(p.kind)) + "\",\"loader\":\"" + Span(p.loader) + "\"";
        text += ",\"info\":\"" + Span(p.info) + "\",\"info_segment\":" + std::to_string(p.infoSegment);
        text += ",\"info_a_locked\":" + (p.infoA.Empty() ? std::string("null") : "\"" + Span(p.infoA) + "\"");
        text += ",\"descriptor\":\"" + Span(p.descriptor) + "\",\"ram\":\"" + Span(p.ram) + "\"";
        text += ",\"main\":\"" + Span(p.main) + "\",\"main_segment\":" + std::to_string(p.mainSegment) + "}";
    }
    return text + "]";
}

void PrintPacketTable(const std::vector<const PacketPartMemory*>& parts, bool afterAnother)
{
    std::printf("%s%-7s %-10s %-14s %-22s %-37s %s\n", afterAnother ? "\n" : "", "part", "device ID", "family", "RAM",
                "information memory", "main memory");
    for (const PacketPartMemory* p : parts) {
        const std::string ram = Span(p->ram) + " (" + Size(p->ram.Size()) + ")";
        const std::string info = Span(p->info) +
                                 (p->infoSegment != 0 ? ", " + std::to_string(p->infoSegment) + " B segments" : "") +
                                 (p->infoA.Empty() ? "" : ", A locked");
        const std::string main = Span(p->main) + " (" + Size(p->main.Size()) + (p->Fram() ? " FRAM" : " flash") +
                                 (p->mainSegment != 0 ? ", " + std::to_string(p->mainSegment) + " B segments" : "") +
                                 ")";
        std::printf("%-7s %-10s %-14s %-22s %-37s %s\n", p->name, Hex4(p->deviceId).c_str(), KindName(p->kind),
                    ram.c_str(), info.c_str(), main.c_str());
    }
}

}  // namespace

int RunParts(const RunOptions& options, const std::string& filter)
{
    std::vector<const PartMemory*> parts;
    for (const PartMemory& part : PartMemories())
        if (std::string(part.name).starts_with(Upper(filter)))
            parts.push_back(&part);
    // The 5xx/6xx and FRxx parts, whose maps have another shape, in a table of their own.
    std::vector<const PacketPartMemory*> packetParts;
    for (const PacketPartMemory& part : PacketPartMemories())
        if (std::string(part.name).starts_with(Upper(filter)))
            packetParts.push_back(&part);
    if (parts.empty() && packetParts.empty()) {
        std::fprintf(stderr, "vantor: no part name starts with %s; `vantor parts` lists them all\n", filter.c_str());
        return ExitUsage;
    }
    if (options.json) {
        std::string json = Json(parts);
        if (!packetParts.empty())
            json.insert(json.size() - 1, PacketJson(packetParts));
        std::printf("%s\n", json.c_str());
    } else if (!options.quiet && parts.empty()) {
        PrintPacketTable(packetParts, false);
    } else if (!options.quiet) {
        std::printf("%-7s %-10s %-22s %-41s %-26s %s\n", "part", "chip ID", "group", "RAM", "information memory",
                    "main flash (512 B segments)");
        for (const PartMemory* p : parts) {
            const std::string ram = Span(p->ram) + " (" + Size(p->ram.Size()) + ")" +
                                    (p->ramMirror.Empty() ? "" : ", 2 KB also at " + Span(p->ramMirror));
            const std::string info = Span(InfoSpan) + ", " + std::to_string(p->infoSegment) + " B segments" +
                                     (p->infoALocked ? ", A locked" : "");
            std::printf("%-7s %-10s %-22s %-41s %-26s %s\n", p->name, ChipIds(*p).c_str(),
                        ChipIdGroupName(p->chipId).c_str(), ram.c_str(), info.c_str(),
                        (Span(p->main) + " (" + Size(p->main.Size()) + ")").c_str());
        }
        if (!packetParts.empty())
            PrintPacketTable(packetParts, true);
    }
    FlushOutput(stdout);
    return ExitSuccess;
}

}  // namespace vantor::cli
