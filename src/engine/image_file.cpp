// SPDX-License-Identifier: MIT

// Telling a PNG from other picture formats and from files that are no picture, by their
// magic bytes. Only PNG is decoded; the other formats are named so that a user learns why
// their file is refused.

#include "tessel/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "png.h"
#include "tessel/errors.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t SNIFF_SIZE = 512;

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    if (bytes.size() < at + magic.size()) return false;
    for (std::size_t i = 0; i < magic.size(); ++i)
        if (bytes[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
    return true;
}

std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at + 3]} << 24 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 1]} << 8 | bytes[at];
}

bool is_white_space(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// HEIF containers (ISO base media files of still images) by their ftyp brands: "AVIF" or
// "HEIF" when a brand tells, "" for a HEIF image of another coding, nothing for other media.
std::optional<std::string> heif_format(std::span<const std::uint8_t> bytes) {
    const std::size_t box_size = std::min<std::size_t>(read_be32(bytes, 0), bytes.size());
    std::vector<std::string_view> brands;
    auto brand_at = [&](std::size_t at) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data() + at), 4);
    };
    if (bytes.size() >= 12) brands.push_back(brand_at(8));
    for (std::size_t at = 16; at + 4 <= box_size; at += 4)
        brands.push_back(brand_at(at));
    auto any_of = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(brands.begin(), brands.end(), [&](std::string_view brand) {
            return std::find(names.begin(), names.end(), brand) != names.end();
        });
    };
    if (any_of({"avif", "avis"})) return "AVIF";
    if (any_of({"heic", "heix", "heim", "heis", "hevc", "hevx"})) return "HEIF";
    if (any_of({"mif1", "msf1"})) return "";
    return std::nullopt;
}

// The name of a picture format other than PNG, found by its magic bytes: "" for an image
// whose format has no name, nothing for a file that is no image.
std::optional<std::string> foreign_image_format(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 12 && starts_with(bytes, "ftyp", 4)) return heif_format(bytes);
    if (starts_with(bytes, "\xFF\xD8\xFF")) return "JPEG";
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return "GIF";
    if (starts_with(bytes, "BM") && bytes.size() >= 18) {
        const std::uint32_t dib = read_le32(bytes, 14);
        if (dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 ||
            dib == 124)
            return "BMP";
    }
    if (starts_with(bytes, std::string_view("II*\0", 4)) ||
        starts_with(bytes, std::string_view("MM\0*", 4)) ||
        starts_with(bytes, std::string_view("II+\0", 4)) ||
        starts_with(bytes, std::string_view("MM\0+", 4)))
        return "TIFF";
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return "WEBP";
    if (bytes.size() >= 6 && bytes[4] + bytes[5] != 0) {
        if (starts_with(bytes, std::string_view("\0\0\1\0", 4))) return "ICO";
        if (starts_with(bytes, std::string_view("\0\0\2\0", 4))) return "CUR";
    }
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        is_white_space(bytes[2]))
        return "PPM";
    if (starts_with(bytes, "qoif")) return "QOI";
    if (starts_with(bytes, std::string_view("8BPS\0\1", 6))) return "PSD";
    if (starts_with(bytes, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
        starts_with(bytes, "\xFF\x4F\xFF\x51"))
        return "JPEG2000";
    if (starts_with(bytes, "DDS ")) return "DDS";
    if (bytes.size() >= 4 && bytes[0] == 0x0A && bytes[1] <= 5 && bytes[1] != 1 && bytes[2] == 1 &&
        (bytes[3] == 1 || bytes[3] == 2 || bytes[3] == 4 || bytes[3] == 8))
        return "PCX";
    if (bytes.size() >= 4 && bytes[0] == 0x01 && bytes[1] == 0xDA && bytes[2] <= 1 &&
        (bytes[3] == 1 || bytes[3] == 2))
        return "SGI";
    if (starts_with(bytes, "icns")) return "ICNS";
    return std::nullopt;
}

// The first bytes of the file, or the system's reason why it cannot be read.
struct FirstBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

FirstBytes read_first_bytes(const fs::path& path) {
    FirstBytes result;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        result.error = std::strerror(EISDIR);
        return result;
    }
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) {
        result.error = std::strerror(errno);
        return result;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    result.bytes.resize(SNIFF_SIZE);
    const std::size_t n = std::fread(result.bytes.data(), 1, SNIFF_SIZE, file);
    if (n < SNIFF_SIZE && std::ferror(file)) {
        result.error = std::strerror(errno);
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(n);
    return result;
}

}  // namespace

ImageFileCheck check_image_file(const fs::path& path) {
    using Kind = ImageFileCheck::Kind;
    const FirstBytes file = read_first_bytes(path);
    if (!file.error.empty()) return {Kind::Unreadable, file.error};
    if (has_png_signature(file.bytes)) {
        try {
            read_png_header(file.bytes);
            return {Kind::Png, ""};
        } catch (const ImageError&) {
            return {Kind::NotAnImage, ""};
        }
    }
    if (const auto format = foreign_image_format(file.bytes)) return {Kind::OtherImage, *format};
    return {Kind::NotAnImage, ""};
}

}  // namespace tessel
