#include "emulator/typed_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "emulator/cp437.h"

namespace zem {

namespace {

constexpr char32_t kNoBreakSpace = 0x00A0;

// The DEC Multinational set as it stands in GR, from 0xA0; 0 for the
// positions it leaves reserved. It is Latin-1 but for those and for Œ, Ÿ,
// œ, ÿ and the currency sign, which sit where Latin-1 has ×, Ý, ÷, ý and ¨.
constexpr char32_t kDecMultinational[96] = {
    // 0xA0
    0, U'¡', U'¢', U'£', 0, U'¥', 0, U'§', U'¤', U'©', U'ª', U'«', 0, 0, 0, 0,
    // 0xB0
    U'°', U'±', U'²', U'³', 0, U'µ', U'¶', U'·', 0, U'¹', U'º', U'»', U'¼', U'½', 0, U'¿',
    // 0xC0
    U'À', U'Á', U'Â', U'Ã', U'Ä', U'Å', U'Æ', U'Ç', U'È', U'É', U'Ê', U'Ë', U'Ì', U'Í', U'Î', U'Ï',
    // 0xD0
    0, U'Ñ', U'Ò', U'Ó', U'Ô', U'Õ', U'Ö', U'Œ', U'Ø', U'Ù', U'Ú', U'Û', U'Ü', U'Ÿ', 0, U'ß',
    // 0xE0
    U'à', U'á', U'â', U'ã', U'ä', U'å', U'æ', U'ç', U'è', U'é', U'ê', U'ë', U'ì', U'í', U'î', U'ï',
    // 0xF0
    0, U'ñ', U'ò', U'ó', U'ô', U'õ', U'ö', U'œ', U'ø', U'ù', U'ú', U'û', U'ü', U'ÿ', 0, 0,
};

// Bytes from 0x80 up need an 8-bit line, which would otherwise strip them
// to another character or a control; and a VT220 sends GR characters only as
// an 8-bit terminal: in VT100 and VT52 modes it is a 7-bit one.
bool eight_bit_text()
{
    return settings.bits == 8 && (settings.charset == kCharsetIbm || settings.terminal == kVt220);
}

bool dec_multinational_byte(char32_t ch, std::uint8_t& byte)
{
    for (int i = 0; i < 96; ++i) {
        if (kDecMultinational[i] == ch) {
            byte = std::uint8_t(0xA0 + i);
            return true;
        }
    }
    return false;
}

// The PC symbols in the control positions stay symbols: none is sent as the
// control it stands in for.
bool cp437_text_byte(char32_t ch, std::uint8_t& byte)
{
    return unicode_to_cp437(ch, byte) && byte >= 0x80;
}

}  // namespace

int typed_bytes(char32_t ch, std::uint8_t (&bytes)[4])
{
    if (ch >= 0x80 && settings.charset == kCharsetUtf8 && settings.bits == 8 && ch <= 0x10FFFF &&
        (ch < 0xD800 || ch > 0xDFFF)) {
        std::string text;
        append_utf8(text, ch);
        const std::size_t n = std::min(text.size(), sizeof bytes);
        std::memcpy(bytes, text.data(), n);
        return int(n);
    }
    return typed_byte(ch, bytes[0]) ? 1 : 0;
}

bool typed_byte(char32_t ch, std::uint8_t& byte)
{
    if (ch < 0x80) {
        byte = std::uint8_t(ch);
        return true;
    }
    if (eight_bit_text()) {
        const bool ibm = settings.charset == kCharsetIbm;
        if (ibm ? cp437_text_byte(ch, byte) : dec_multinational_byte(ch, byte))
            return true;
    }
    // Pasted text is full of no-break spaces; where the host has no byte for
    // one, a space keeps the words apart.
    if (ch == kNoBreakSpace) {
        byte = ' ';
        return true;
    }
    return false;
}

}  // namespace zem
