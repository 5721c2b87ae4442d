// The speech host the console hands speech/: the wave output as the engines' sample sink, a
// key as their stop check, the console's pumps as their waits, and the settings file.
#pragma once

namespace console {

// Installs the console's host (done before main and again at StartSpeech; harmless to
// repeat).
void InstallSpeechHost();

void Beep();  // the bell (byte 7 written): a short tone, not waited for, logged "S beep"

}  // namespace console
