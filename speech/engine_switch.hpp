// The engine switch: routes the speech front's requests to the driver of the engine number
// given at start (3 the Portuguese engine, 4 SAPI 4 modes, 54 the second SAPI 5 runtime,
// any other number SAPI 5).
#pragma once

#include <string>
#include <string_view>

#include "speech/engine_driver.hpp"

namespace speech {

// True when the engine is ready. An empty output file means the sound device.
bool StartEngine(int voice, int rate, int pitch, std::string_view output_file, int engine);
void SpeakText(std::string_view text);  // Windows-1252
bool IsSpeaking(BusyScope scope);
void StopSpeaking();
void CloseEngine();
// After a failed StartEngine, or once the engine is lost: why, in Portuguese, or empty when
// the engine gives no reason.
std::string EngineFailureReason();
// True once the started engine stopped answering (a server gone mute): it speaks no more.
bool EngineLost();

}  // namespace speech
