#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A name for a case of a parameterized test that GoogleTest and CTest accept, made from any text:
// letters and digits as they are, every other run of characters one underscore, and the case's
// index after it so that texts reducing to the same letters stay apart. The name is the same in
// every build, unlike the parameter's bytes.
inline std::string CaseName(std::string_view text, size_t index)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    if (!name.empty() && name.back() != '_')
        name += '_';
    return name + std::to_string(index);
}
