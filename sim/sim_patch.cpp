#include "vantor_sim/sim_patch.h"

#include <array>
#include <string_view>

namespace vantor::sim {

namespace {

constexpr std::string_view Signature = "VANTOR-SIM PATCH: FOR THE SIMULATOR ONLY, NEVER FOR REAL HARDWARE ";

constexpr auto MakeImage()
{
    // BR #0266h (MOV #0266h, PC) over the signature; at 0x0266 RET (MOV @SP+, PC).
    constexpr uint16_t End = SimPatchAddress + 4 + Signature.size();
    std::array<uint8_t, 4 + Signature.size() + 2> image{};
    image[0] = 0x30;
    image[1] = 0x40;
    image[2] = End & 0xFF;
    image[3] = End >> 8;
    for (std::size_t i = 0; i < Signature.size(); ++i)
        image[4 + i] = static_cast<uint8_t>(Signature[i]);
    image[image.size() - 2] = 0x30;
    image[image.size() - 1] = 0x41;
    return image;
}

constexpr auto Image = MakeImage();
static_assert(Image.size() % 2 == 0, "hosts write whole words; an odd image would be padded");

}  // namespace

std::span<const uint8_t> SimPatchImage()
{
    return Image;
}

}  // namespace vantor::sim
