/*
 * Turns a device's EVIOCGBIT mask into an ordered set of codes and checks such a set against the
 * wanted one. read_bits hands the kernel's bytes to from_bytes; expect_codes works out both
 * differences and words them with ranges.
 */
#include "harness/capabilities.hpp"

#include <linux/input.h>
#include <sys/ioctl.h>

#include "harness/failure.hpp"

namespace vm {

code_set code_range(int first, int last)
{
    code_set out;
    for (int code = first; code <= last; ++code)
        out.insert(code);
    return out;
}

std::string ranges(const code_set& codes)
{
    std::string out;
    for (auto it = codes.begin(); it != codes.end();) {
        const int first = *it;
        int last = first;
        // The set iterates in ascending order, so a run ends at the first gap: 1, 2, 3, 7 prints
        // as "1-3 7". This ++it also advances the outer loop.
        while (++it != codes.end() && *it == last + 1)
            last = *it;
        out += (out.empty() ? "" : " ") + std::to_string(first);
        if (last != first)
            out += "-" + std::to_string(last);
    }
    return out.empty() ? "none" : out;
}

void expect_codes(const char* what, const code_set& got, const code_set& want)
{
    if (got == want)
        return;
    code_set missing;
    code_set extra;
    for (int code : want)
        if (!got.count(code))
            missing.insert(code);
    for (int code : got)
        if (!want.count(code))
            extra.insert(code);
    throw failure(std::string(what) + ": missing " + ranges(missing) + ", extra " + ranges(extra));
}

code_set from_bytes(const std::vector<unsigned char>& bytes)
{
    code_set out;
    for (std::size_t i = 0; i < bytes.size() * 8; ++i)
        if (bytes[i / 8] & (1u << (i % 8)))
            out.insert(static_cast<int>(i));
    return out;
}

code_set read_bits(int fd, unsigned type, std::size_t max_code)
{
    // Rounded so that max_code's own bit fits: 255 takes 32 bytes, 256 takes 33.
    std::vector<unsigned char> bytes(max_code / 8 + 1);
    if (ioctl(fd, EVIOCGBIT(type, bytes.size()), bytes.data()) < 0)
        throw failure("EVIOCGBIT failed");
    return from_bytes(bytes);
}

} // namespace vm
