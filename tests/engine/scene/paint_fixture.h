// Paint files (PNT) made in the test: a model name and entries of given data
// sizes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace paintfix {

inline void Put32(std::string& b, int32_t v)
{
    for (int i = 0; i < 4; i++)
        b += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i) & 0xff);
}

inline std::string Name100(const std::string& name)
{
    std::string field = name.substr(0, 100);
    field.resize(100, '\0');
    return field;
}

// A paint file for model whose entries hold the given data sizes (a negative
// size is written as it is, with no data); count overrides the entry count
// written when it is not -2.
inline std::string Paint(const std::string& model, std::initializer_list<int32_t> sizes = {8}, int32_t count = -2)
{
    std::string b("PNT\0", 4);
    b += Name100(model);
    Put32(b, count == -2 ? static_cast<int32_t>(sizes.size()) : count);
    int n = 0;
    for (int32_t size : sizes) {
        b += Name100("texture" + std::to_string(n++));
        Put32(b, 256);
        Put32(b, 128);
        b.append(16, '\x7f');
        Put32(b, size);
        if (size > 0)
            b.append(static_cast<size_t>(size), '\x55');
    }
    return b;
}

} // namespace paintfix
