// The one list of command families. A new family adds its keyword table here, and its
// keywords to the comment beside it, so a keyword leads to its file in one step.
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
#include "commands/net/net_commands.hpp"
#include "commands/picture_commands.hpp"
#include "commands/program_commands.hpp"
#include "commands/sensor_commands.hpp"
#include "commands/sound_commands.hpp"
#include "commands/text_commands.hpp"
#include "interpreter/assignment.hpp"
#include "interpreter/control_flow.hpp"
#include "interpreter/read_commands.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/screen_commands.hpp"
#include "interpreter/speech_commands.hpp"
#include "interpreter/wait_commands.hpp"
#include "interpreter/write_commands.hpp"

namespace commands {

void InstallAllCommands() {
  const interpreter::CommandFamily families[] = {
      // interpreter/run_loop.cpp: DEBUG
      interpreter::RunLoopCommands(),
      // interpreter/assignment.cpp: SEJA RANDOMIZA
      interpreter::AssignmentCommands(),
      // interpreter/control_flow.cpp: DESVIA SE SENAO ENQUANTO REPETE FIM TERMINA CHAMA RETORNA
      interpreter::ControlFlowCommands(),
      // interpreter/write_commands.cpp: ESCREVE
      interpreter::WriteCommands(),
      // interpreter/read_commands.cpp: LE (console, mouse and channel forms)
      interpreter::ReadCommands(),
      // interpreter/speech_commands.cpp: FALA SOLETRA FALAHORA BIPA MENSAGEM
      interpreter::SpeechCommands(),
      // interpreter/screen_commands.cpp: TELA COR FUNDO TITULO
      interpreter::ScreenCommands(),
      // interpreter/wait_commands.cpp: ESPERA
      interpreter::WaitCommands(),
      // commands/arithmetic_commands.cpp: SOMA SUBTRAI MULTIPLICA DIVIDE
      ArithmeticCommands(),
      // commands/text_commands.cpp: COPIA DELETA SUBSTITUI CONCATENA
      TextCommands(),
      // commands/encoding_commands.cpp: UTF8PARAANSI ANSIPARAUTF8 CODBASE64 DECODBASE64
      // ADQUOTED REMOVEQUOTED HTTP CODARQBASE64 DECODARQBASE64
      EncodingCommands(),
      // commands/file_channels.cpp: ABRE FECHA CHECA
      FileChannelCommands(),
      // commands/file_commands.cpp: REMOVE RENOMEIA REPLICA BUSCA TAMARQ HTAMARQ DIR
      FileCommands(),
      // commands/byte_buffer.cpp: CRIABIN ESCREVEBYTE LEBYTE GRAVABYTES LIMPABYTES FECHABIN
      ByteBufferCommands(),
      // commands/menu_commands.cpp: MENU
      MenuCommands(),
      // commands/list_commands.cpp: LISTA
      ListCommands(),
      // commands/program_commands.cpp: EXECUTA PROCESSO EXISTEPROG ENVIACMD CMD
      ProgramCommands(),
      // commands/lock_commands.cpp: TRAVA DESTRAVA
      LockCommands(),
      // commands/desktop_commands.cpp: DIGITA ACIONA CLICA TRANSFERE JANELA CAPTURA
      DesktopCommands(),
      // commands/net/net_commands.cpp: INTERNET CONECTA ATIVASSL SERVE OBSERVA IP TRAZDAREDE
      NetworkCommands(),
      // commands/picture_commands.cpp: IMAGEM
      PictureCommands(),
      // commands/environment_commands.cpp: SINTCONFIG HANDLE
      EnvironmentCommands(),
      // commands/sensor_commands.cpp: SENSOR
      SensorCommands(),
      // commands/sound_commands.cpp: TOCA MCI MIDI ALARME
      SoundCommands(),
      // commands/accessibility_commands.cpp: MSAA
      AccessibilityCommands(),
      // commands/guide/guide_commands.cpp: GUIA
      GuideCommands(),
  };
  interpreter::InstallCommandFamilies(families);
}

}  // namespace commands
