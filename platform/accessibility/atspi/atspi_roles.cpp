// The role tables: AT-SPI role -> Active Accessibility role number -> Portuguese name. Roles
// that AT-SPI has and Active Accessibility lacks take the nearest kind ("section" is a
// grouping, "paragraph" static text); a role not in the table is a client area.
#include "platform/accessibility/atspi/atspi_roles.hpp"

#include <atspi/atspi.h>

#include <array>
#include <utility>

namespace platform {
namespace {

// Active Accessibility role numbers (ROLE_SYSTEM_*).
enum Role : int {
  kTitleBar = 1, kMenuBar, kScrollBar, kGrip, kSound, kCursor, kCaret, kAlert, kWindow,
  kClient, kMenuPopup, kMenuItem, kToolTip, kApplication, kDocument, kPane, kChart, kDialog,
  kBorder, kGrouping, kSeparator, kToolBar, kStatusBar, kTable, kColumnHeader, kRowHeader,
  kColumn, kRow, kCell, kLink, kHelpBalloon, kCharacter, kList, kListItem, kOutline,
  kOutlineItem, kPageTab, kPropertyPage, kIndicator, kGraphic, kStaticText, kText,
  kPushButton, kCheckButton, kRadioButton, kComboBox, kDropList, kProgressBar, kDial,
  kHotkeyField, kSlider, kSpinButton, kDiagram, kAnimation, kEquation, kButtonDropDown,
  kButtonMenu, kButtonDropDownGrid, kWhitespace, kPageTabList, kClock, kSplitButton,
  kIpAddress, kOutlineButton,
};

// The names, in role-number order from 1, as a Portuguese desktop shows them.
constexpr std::array<std::string_view, 64> kRoleNames = {
    "barra de t\xEDtulo", "barra de menus", "barra de rolagem", "al\xE7" "a de redimensionamento",
    "som", "cursor do mouse", "cursor de inser\xE7\xE3o", "alerta", "janela", "cliente",
    "menu pop-up", "item de menu", "dica de ferramenta", "aplicativo", "documento", "painel",
    "gr\xE1" "fico", "caixa de di\xE1logo", "borda", "agrupamento", "separador",
    "barra de ferramentas", "barra de status", "tabela", "cabe\xE7" "alho de coluna",
    "cabe\xE7" "alho de linha", "coluna", "linha", "c\xE9lula", "link", "bal\xE3o de ajuda",
    "caractere", "lista", "item de lista", "estrutura de t\xF3picos", "item de estrutura de t\xF3picos",
    "guia", "p\xE1gina de propriedades", "indicador", "imagem", "texto", "texto edit\xE1vel",
    "bot\xE3o de comando", "caixa de sele\xE7\xE3o", "bot\xE3o de op\xE7\xE3o",
    "caixa de combina\xE7\xE3o", "lista suspensa", "barra de progresso", "mostrador",
    "campo de tecla de atalho", "controle deslizante", "bot\xE3o de rota\xE7\xE3o", "diagrama",
    "anima\xE7\xE3o", "equa\xE7\xE3o", "bot\xE3o suspenso", "bot\xE3o de menu",
    "grade suspensa", "espa\xE7o em branco", "lista de guias", "rel\xF3gio",
    "bot\xE3o de divis\xE3o", "endere\xE7o IP", "bot\xE3o de estrutura de t\xF3picos",
};

static_assert(!kRoleNames.back().empty(), "a name for every role number from 1 to 64");

constexpr std::pair<AtspiRole, Role> kRoleMap[] = {
    {ATSPI_ROLE_ACCELERATOR_LABEL, kStaticText}, {ATSPI_ROLE_ALERT, kAlert},
    {ATSPI_ROLE_ANIMATION, kAnimation}, {ATSPI_ROLE_ARROW, kGraphic},
    {ATSPI_ROLE_CALENDAR, kTable}, {ATSPI_ROLE_CANVAS, kGraphic},
    {ATSPI_ROLE_CHECK_BOX, kCheckButton}, {ATSPI_ROLE_CHECK_MENU_ITEM, kMenuItem},
    {ATSPI_ROLE_COLOR_CHOOSER, kDialog}, {ATSPI_ROLE_COLUMN_HEADER, kColumnHeader},
    {ATSPI_ROLE_COMBO_BOX, kComboBox}, {ATSPI_ROLE_DATE_EDITOR, kText},
    {ATSPI_ROLE_DESKTOP_ICON, kListItem}, {ATSPI_ROLE_DESKTOP_FRAME, kWindow},
    {ATSPI_ROLE_DIAL, kDial}, {ATSPI_ROLE_DIALOG, kDialog},
    {ATSPI_ROLE_DIRECTORY_PANE, kPane}, {ATSPI_ROLE_DRAWING_AREA, kGraphic},
    {ATSPI_ROLE_FILE_CHOOSER, kDialog}, {ATSPI_ROLE_FILLER, kGrouping},
    {ATSPI_ROLE_FONT_CHOOSER, kDialog}, {ATSPI_ROLE_FRAME, kWindow},
    {ATSPI_ROLE_GLASS_PANE, kPane}, {ATSPI_ROLE_HTML_CONTAINER, kDocument},
    {ATSPI_ROLE_ICON, kGraphic}, {ATSPI_ROLE_IMAGE, kGraphic},
    {ATSPI_ROLE_INTERNAL_FRAME, kWindow}, {ATSPI_ROLE_LABEL, kStaticText},
    {ATSPI_ROLE_LAYERED_PANE, kPane}, {ATSPI_ROLE_LIST, kList},
    {ATSPI_ROLE_LIST_ITEM, kListItem}, {ATSPI_ROLE_MENU, kMenuPopup},
    {ATSPI_ROLE_MENU_BAR, kMenuBar}, {ATSPI_ROLE_MENU_ITEM, kMenuItem},
    {ATSPI_ROLE_OPTION_PANE, kPane}, {ATSPI_ROLE_PAGE_TAB, kPageTab},
    {ATSPI_ROLE_PAGE_TAB_LIST, kPageTabList}, {ATSPI_ROLE_PANEL, kGrouping},
    {ATSPI_ROLE_PASSWORD_TEXT, kText}, {ATSPI_ROLE_POPUP_MENU, kMenuPopup},
    {ATSPI_ROLE_PROGRESS_BAR, kProgressBar}, {ATSPI_ROLE_PUSH_BUTTON, kPushButton},
    {ATSPI_ROLE_RADIO_BUTTON, kRadioButton}, {ATSPI_ROLE_RADIO_MENU_ITEM, kMenuItem},
    {ATSPI_ROLE_ROOT_PANE, kPane}, {ATSPI_ROLE_ROW_HEADER, kRowHeader},
    {ATSPI_ROLE_SCROLL_BAR, kScrollBar}, {ATSPI_ROLE_SCROLL_PANE, kPane},
    {ATSPI_ROLE_SEPARATOR, kSeparator}, {ATSPI_ROLE_SLIDER, kSlider},
    {ATSPI_ROLE_SPIN_BUTTON, kSpinButton}, {ATSPI_ROLE_SPLIT_PANE, kPane},
    {ATSPI_ROLE_STATUS_BAR, kStatusBar}, {ATSPI_ROLE_TABLE, kTable},
    {ATSPI_ROLE_TABLE_CELL, kCell}, {ATSPI_ROLE_TABLE_COLUMN_HEADER, kColumnHeader},
    {ATSPI_ROLE_TABLE_ROW_HEADER, kRowHeader}, {ATSPI_ROLE_TEAROFF_MENU_ITEM, kMenuItem},
    {ATSPI_ROLE_TERMINAL, kText}, {ATSPI_ROLE_TEXT, kText},
    {ATSPI_ROLE_TOGGLE_BUTTON, kPushButton}, {ATSPI_ROLE_TOOL_BAR, kToolBar},
    {ATSPI_ROLE_TOOL_TIP, kToolTip}, {ATSPI_ROLE_TREE, kOutline},
    {ATSPI_ROLE_TREE_TABLE, kOutline}, {ATSPI_ROLE_VIEWPORT, kPane},
    {ATSPI_ROLE_WINDOW, kWindow}, {ATSPI_ROLE_HEADER, kGrouping},
    {ATSPI_ROLE_FOOTER, kGrouping}, {ATSPI_ROLE_PARAGRAPH, kStaticText},
    {ATSPI_ROLE_RULER, kIndicator}, {ATSPI_ROLE_APPLICATION, kApplication},
    {ATSPI_ROLE_AUTOCOMPLETE, kComboBox}, {ATSPI_ROLE_EDITBAR, kText},
    {ATSPI_ROLE_EMBEDDED, kClient}, {ATSPI_ROLE_ENTRY, kText},
    {ATSPI_ROLE_CHART, kChart}, {ATSPI_ROLE_CAPTION, kStaticText},
    {ATSPI_ROLE_DOCUMENT_FRAME, kDocument}, {ATSPI_ROLE_HEADING, kStaticText},
    {ATSPI_ROLE_PAGE, kPropertyPage}, {ATSPI_ROLE_SECTION, kGrouping},
    {ATSPI_ROLE_FORM, kGrouping}, {ATSPI_ROLE_LINK, kLink},
    {ATSPI_ROLE_INPUT_METHOD_WINDOW, kWindow}, {ATSPI_ROLE_TABLE_ROW, kRow},
    {ATSPI_ROLE_TREE_ITEM, kOutlineItem}, {ATSPI_ROLE_DOCUMENT_SPREADSHEET, kDocument},
    {ATSPI_ROLE_DOCUMENT_PRESENTATION, kDocument}, {ATSPI_ROLE_DOCUMENT_TEXT, kDocument},
    {ATSPI_ROLE_DOCUMENT_WEB, kDocument}, {ATSPI_ROLE_DOCUMENT_EMAIL, kDocument},
    {ATSPI_ROLE_COMMENT, kGrouping}, {ATSPI_ROLE_LIST_BOX, kList},
    {ATSPI_ROLE_GROUPING, kGrouping}, {ATSPI_ROLE_IMAGE_MAP, kGraphic},
    {ATSPI_ROLE_NOTIFICATION, kAlert}, {ATSPI_ROLE_INFO_BAR, kAlert},
    {ATSPI_ROLE_LEVEL_BAR, kProgressBar}, {ATSPI_ROLE_TITLE_BAR, kTitleBar},
    {ATSPI_ROLE_BLOCK_QUOTE, kGrouping}, {ATSPI_ROLE_AUDIO, kSound},
    {ATSPI_ROLE_VIDEO, kAnimation}, {ATSPI_ROLE_DEFINITION, kStaticText},
    {ATSPI_ROLE_ARTICLE, kDocument}, {ATSPI_ROLE_LANDMARK, kGrouping},
    {ATSPI_ROLE_LOG, kText}, {ATSPI_ROLE_MARQUEE, kAnimation},
    {ATSPI_ROLE_MATH, kEquation}, {ATSPI_ROLE_RATING, kSlider},
    {ATSPI_ROLE_TIMER, kClock}, {ATSPI_ROLE_STATIC, kStaticText},
    {ATSPI_ROLE_MATH_FRACTION, kEquation}, {ATSPI_ROLE_MATH_ROOT, kEquation},
    {ATSPI_ROLE_DESCRIPTION_LIST, kList}, {ATSPI_ROLE_DESCRIPTION_TERM, kListItem},
    {ATSPI_ROLE_DESCRIPTION_VALUE, kStaticText}, {ATSPI_ROLE_PUSH_BUTTON_MENU, kButtonMenu},
};

}  // namespace

int ActiveAccessibilityRole(int atspi_role) {
  if (atspi_role == ATSPI_ROLE_INVALID) return 0;
  for (const auto& [from, to] : kRoleMap) {
    if (from == atspi_role) return to;
  }
  return kClient;
}

std::string_view RoleName(int role) {
  if (role < 1 || role > static_cast<int>(kRoleNames.size())) return {};
  return kRoleNames[static_cast<size_t>(role - 1)];
}

}  // namespace platform
