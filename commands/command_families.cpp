// The one list of command families. A new family adds its keyword table here.
#include "commands/command_families.hpp"

#include "commands/accessibility_commands.hpp"
#include "commands/arithmetic_commands.hpp"
#include "commands/byte_buffer.hpp"
#include "commands/desktop_commands.hpp"
#include "commands/encoding_commands.hpp"
#include "commands/environment_commands.hpp"
#include "commands/file_channels.hpp"
#include "commands/file_commands.hpp"
#include "commands/guide/guide_commands.hpp"
#include "commands/list_commands.hpp"
#include "commands/lock_commands.hpp"
#include "commands/menu_commands.hpp"
#include "commands/program_commands.hpp"
#include "commands/net/net_commands.hpp"
#include "commands/picture_commands.hpp"
#include "commands/sound_commands.hpp"
#include "commands/text_commands.hpp"
#include "interpreter/assignment.hpp"
#include "interpreter/console_commands.hpp"
#include "interpreter/control_flow.hpp"
#include "interpreter/read_commands.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/speech_commands.hpp"

namespace commands {

void InstallAllCommands() {
  const interpreter::CommandFamily families[] = {
      interpreter::RunLoopCommands(),
      interpreter::AssignmentCommands(),
      interpreter::ControlFlowCommands(),
      interpreter::ConsoleCommands(),
      interpreter::ReadCommands(),
      interpreter::SpeechCommands(),
      ArithmeticCommands(),
      TextCommands(),
      EncodingCommands(),
      FileChannelCommands(),
      FileCommands(),
      ByteBufferCommands(),
      MenuCommands(),
      ListCommands(),
      ProgramCommands(),
      LockCommands(),
      DesktopCommands(),
      NetworkCommands(),
      PictureCommands(),
      EnvironmentCommands(),
      SoundCommands(),
      AccessibilityCommands(),
      GuideCommands(),
  };
  interpreter::InstallCommandFamilies(families);
}

}  // namespace commands
