// The spoken key read, above both the key queue and the speech front.
#include "console/key_echo.hpp"

#include "console/keyboard.hpp"
#include "console/speech_front.hpp"

namespace console {

uint8_t ReadKeyEchoed() {
  const uint8_t byte = ReadKeyByte();
  StopSpeech();
  SpeakCharacter(byte);
  return byte;
}

}  // namespace console
