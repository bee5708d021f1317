// Bytes shown as text; see escaped.h.
#include "support/escaped.h"

#include <cstdio>

// Builds the text byte by byte, taking each as unsigned so that 0xff is not sign-extended; `most`
// limits the input bytes, and an escaped one takes four characters of output.
std::string escaped(const std::string& bytes, std::size_t most) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += bytes[i];
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            text += code;
        }
    }
    if (bytes.size() > most) {
        text += "... (" + std::to_string(bytes.size()) + " bytes in all)";
    }
    return text;
}
