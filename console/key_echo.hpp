// The spoken key read: a key byte read and said at once (a menu answer, the field editor).
#pragma once

#include <cstdint>

namespace console {

// ReadKeyByte, then the speech is cut and the byte spoken with SpeakCharacter; an extended
// key's 0 is spoken as character 0 and its code must be read with ReadKeyByte.
uint8_t ReadKeyEchoed();

}  // namespace console
