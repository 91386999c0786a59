// Parsing resource statements.
//
// Sections:
//   1. Token helpers and expressions (integers, styles with NOT)
//   2. ICON
//   3. MENU
//   4. ACCELERATORS
//   5. DIALOG / DIALOGEX and their controls
//   6. The script
#include "platform/win32/kernel/rescomp/parser.h"

#include <cctype>
#include <iterator>

#include "platform/win32/kernel/rescomp/checked_arithmetic.h"
#include "platform/win32/kernel/rescomp/symbols.h"

namespace platform::win32::rescomp {
namespace {

// Published values the statements imply (see symbols.cpp for the names).
constexpr DWORD kWsChild = 0x40000000;
constexpr DWORD kWsVisible = 0x10000000;
constexpr DWORD kWsPopup = 0x80000000;
constexpr DWORD kWsBorder = 0x00800000;
constexpr DWORD kWsSysMenu = 0x00080000;
// The caption value holds the border bit 0x00800000 too, so a dialog with a caption is bordered as
// well.
constexpr DWORD kWsCaption = 0x00C00000;
constexpr DWORD kWsGroup = 0x00020000;
constexpr DWORD kWsTabStop = 0x00010000;
constexpr DWORD kDsSetFont = 0x40;

constexpr UINT kMfGrayed = 0x1;
constexpr UINT kMfDisabled = 0x2;
constexpr UINT kMfChecked = 0x8;
constexpr UINT kMfPopup = 0x10;
constexpr UINT kMfMenuBarBreak = 0x20;
constexpr UINT kMfMenuBreak = 0x40;
constexpr UINT kMfSeparator = 0x800;
constexpr UINT kMfHelp = 0x4000;

constexpr BYTE kFVirtKey = 0x01;
constexpr BYTE kFNoInvert = 0x02;
constexpr BYTE kFShift = 0x04;
constexpr BYTE kFControl = 0x08;
constexpr BYTE kFAlt = 0x10;

// ---------------------------------------------------------------------------
// 1. Token helpers and expressions
// ---------------------------------------------------------------------------

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End: return "end of file";
    case TokenKind::String: return "\"" + token.text + "\"";
    default: return "'" + token.text + "'";
  }
}

// Keywords compare case-insensitively, as the resource compiler takes them.
bool IsKeyword(const Token& token, std::string_view keyword) {
  // Only the token's side is upper-cased, so callers must pass the keyword in capitals. The length
  // test keeps ENDING from matching END, and the kind test keeps a quoted "END" from closing a
  // block.
  if (token.kind != TokenKind::Identifier || token.text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(token.text[i])) != keyword[i]) return false;
  }
  return true;
}

bool IsPunctuation(const Token& token, char c) {
  return token.kind == TokenKind::Punctuation && token.text.size() == 1 && token.text[0] == c;
}

// Nesting (parentheses, unary operators, pop-up menus) is bounded so that a
// hostile script ends in an error rather than a stack overflow.
constexpr int kMaxNesting = 200;

class NestingGuard {
 public:
  // Counts one level for as long as the guard lives. The parser passes one counter for both menus
  // and expressions, so parentheses inside a nested pop-up add to the depth the pop-ups already
  // reached.
  NestingGuard(int& depth, const SourcePosition& at) : depth_(depth) {
    if (++depth_ > kMaxNesting) Fail(at, "nested too deeply");
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

class Parser {
 public:
  // Keeps references only: the stream, the loader and the module must outlive the parser. Finished
  // resources are appended to whatever the module already holds.
  Parser(TokenStream& tokens, const IconLoader& loadIcon, res::ResourceModule& module)
      : tokens_(tokens), loadIcon_(loadIcon), module_(module) {}

  void Script();

 private:
  // --- helpers ---
  bool AcceptPunctuation(char c) {
    // The Accept functions consume the token only on a match, so a caller can try one alternative
    // after another on the same token.
    if (!IsPunctuation(tokens_.Peek(), c)) return false;
    tokens_.Next();
    return true;
  }
  bool AcceptKeyword(std::string_view keyword) {
    if (!IsKeyword(tokens_.Peek(), keyword)) return false;
    tokens_.Next();
    return true;
  }
  void ExpectComma(const char* what) {
    if (!AcceptPunctuation(',')) Fail(tokens_.Position(), std::string("expected ',' before ") + what);
  }
  std::string ExpectString(const char* what) {
    const Token token = tokens_.Next();
    if (token.kind != TokenKind::String) Fail(token.at, std::string("expected ") + what + ", found " + Describe(token));
    return token.text;
  }
  void ExpectBegin() {
    const Token token = tokens_.Next();
    if (!IsKeyword(token, "BEGIN") && !IsPunctuation(token, '{')) {
      Fail(token.at, "expected BEGIN, found " + Describe(token));
    }
  }
  bool AcceptEnd() { return AcceptKeyword("END") || AcceptPunctuation('}'); }
  // Loop test for the statement blocks. It only peeks, so the closing token is still there for
  // AcceptEnd after the loop. End of file fails here with its own message; otherwise it would be
  // reported as a malformed statement.
  bool AtEndOfBlock() {
    const Token& token = tokens_.Peek();
    if (token.kind == TokenKind::End) Fail(token.at, "missing END");
    return IsKeyword(token, "END") || IsPunctuation(token, '}');
  }

  std::int64_t Expression();
  std::int64_t AndExpression();
  std::int64_t AddExpression();
  std::int64_t MulExpression();
  std::int64_t Unary();
  std::int64_t Primary();
  int IntExpression(const char* what);
  // Style terms joined by '|'; `NOT x` clears the bits of x from `base`.
  DWORD Style(DWORD base);

  // "x, y, width, height" in dialog units.
  void Rectangle(int& x, int& y, int& cx, int& cy) {
    x = IntExpression("x");
    ExpectComma("y");
    y = IntExpression("y");
    ExpectComma("width");
    cx = IntExpression("width");
    ExpectComma("height");
    cy = IntExpression("height");
  }

  // --- statements ---
  res::ResourceName ResourceName(const Token& token);
  void Icon(const res::ResourceName& name);
  void Menu(const res::ResourceName& name);
  void MenuItems(std::vector<res::MenuItemTemplate>& items);
  UINT MenuOptions();
  void Accelerators(const res::ResourceName& name);
  void Dialog(const res::ResourceName& name, bool extended);
  void Control(res::DialogResource& dialog, bool extended);
  void SkipOptionalStatements();

  TokenStream& tokens_;
  const IconLoader& loadIcon_;
  res::ResourceModule& module_;
  int nesting_ = 0;
};

// Expression down to Primary form one chain in which each level calls the next tighter one: '|'
// binds loosest, then '&', then '+' and '-', then '*' and '/', then the prefix operators. So 1 | 2
// + 3 * 4 is read as 1 | (2 + (3 * 4)) = 15.
std::int64_t Parser::Expression() {
  std::int64_t value = AndExpression();
  while (IsPunctuation(tokens_.Peek(), '|')) {
    tokens_.Next();
    value |= AndExpression();
  }
  return value;
}

std::int64_t Parser::AndExpression() {
  std::int64_t value = AddExpression();
  while (AcceptPunctuation('&')) value &= AddExpression();
  return value;
}

std::int64_t Parser::AddExpression() {
  // The loop folds each new operand into the running value, which makes the operators group to the
  // left: 10 - 3 - 2 gives 7, then 5.
  std::int64_t value = MulExpression();
  for (;;) {
    if (AcceptPunctuation('+')) {
      const SourcePosition at = tokens_.Position();
      value = CheckedArithmetic(ArithmeticOp::Add, value, MulExpression(), at, "expression");
    } else if (AcceptPunctuation('-')) {
      const SourcePosition at = tokens_.Position();
      value = CheckedArithmetic(ArithmeticOp::Subtract, value, MulExpression(), at, "expression");
    } else {
      return value;
    }
  }
}

std::int64_t Parser::MulExpression() {
  std::int64_t value = Unary();
  for (;;) {
    if (AcceptPunctuation('*')) {
      const SourcePosition at = tokens_.Position();
      value = CheckedArithmetic(ArithmeticOp::Multiply, value, Unary(), at, "expression");
    } else if (IsPunctuation(tokens_.Peek(), '/')) {
      const SourcePosition at = tokens_.Next().at;
      value = CheckedArithmetic(ArithmeticOp::Divide, value, Unary(), at, "expression");
    } else {
      return value;
    }
  }
}

std::int64_t Parser::Unary() {
  // Every recursion in an expression passes through here, nested parentheses included, since
  // Primary calls Expression and that leads back to Unary. One guard is therefore enough to bound
  // them.
  const NestingGuard guard(nesting_, tokens_.Position());
  // The prefix operators recurse into Unary rather than an outer level, so -2 + 3 negates only the
  // 2 and gives 1.
  if (AcceptPunctuation('-')) {
    const SourcePosition at = tokens_.Position();
    return CheckedNegate(Unary(), at, "expression");
  }
  if (AcceptPunctuation('+')) return Unary();
  if (AcceptPunctuation('~')) return ~Unary();
  return Primary();
}

std::int64_t Parser::Primary() {
  const Token token = tokens_.Next();
  if (token.kind == TokenKind::Number) return token.number;
  if (IsPunctuation(token, '(')) {
    const std::int64_t value = Expression();
    if (!AcceptPunctuation(')')) Fail(tokens_.Position(), "missing ')'");
    return value;
  }
  if (token.kind == TokenKind::Identifier) {
    // Script macros were already replaced by the token stream, so a name that still arrives here
    // can only be a built-in one.
    if (const std::optional<std::int64_t> value = BuiltinSymbol(token.text)) return *value;
    Fail(token.at, "unknown name '" + token.text + "'");
  }
  Fail(token.at, "expected a number, found " + Describe(token));
}

int Parser::IntExpression(const char* what) {
  const SourcePosition at = tokens_.Position();
  const std::int64_t value = Expression();
  // The range is the union of signed and unsigned 32 bits, so -1 and 0xFFFFFFFF are both accepted
  // and both end up as the int -1. Callers that need a narrower or positive range must test the
  // result themselves, as Accelerators does for its command ids.
  if (value < -0x80000000ll || value > 0xFFFFFFFFll) Fail(at, std::string(what) + " out of range");
  return static_cast<int>(value);
}

DWORD Parser::Style(DWORD base) {
  // The cleared bits are collected apart and removed from base only, so the order of the terms
  // does not matter and a bit named both ways stays set. With base 0x50010000, "NOT 0x10000 | 0x2"
  // gives clear 0x10000 and set 0x2, and the result is 0x50000002.
  DWORD set = 0;
  DWORD clear = 0;
  do {
    if (AcceptKeyword("NOT")) {
      clear |= static_cast<DWORD>(Unary());
    } else {
      // AndExpression stops before a '|', which leaves it for the loop. Expression would swallow
      // it and then meet a following NOT where it expects a number.
      set |= static_cast<DWORD>(AndExpression());
    }
  } while (AcceptPunctuation('|'));
  return (base & ~clear) | set;
}

// Load and memory options of old scripts mean nothing here.
void Parser::SkipOptionalStatements() {
  // Runs until a token matches none of the options, so they may come in any number and order, or
  // not at all. Their values are still parsed, to consume the tokens, and then dropped.
  for (;;) {
    if (AcceptKeyword("PRELOAD") || AcceptKeyword("LOADONCALL") || AcceptKeyword("FIXED") ||
        AcceptKeyword("MOVEABLE") || AcceptKeyword("DISCARDABLE") || AcceptKeyword("PURE") ||
        AcceptKeyword("IMPURE") || AcceptKeyword("SHARED") || AcceptKeyword("NONSHARED")) {
      continue;
    }
    if (AcceptKeyword("CHARACTERISTICS") || AcceptKeyword("VERSION")) {
      Expression();
      continue;
    }
    if (AcceptKeyword("LANGUAGE")) {
      Expression();
      ExpectComma("the sublanguage");
      Expression();
      continue;
    }
    return;
  }
}

res::ResourceName Parser::ResourceName(const Token& token) {
  // Takes exactly one token. A name with a #define was replaced in the stream, so after "#define
  // IDI_APP 101" it arrives as the number 101 and sets the id, not the name.
  res::ResourceName name;
  if (token.kind == TokenKind::Number) {
    if (token.number < 1 || token.number > 0xFFFF) Fail(token.at, "resource id must lie between 1 and 65535");
    name.id = static_cast<int>(token.number);
  } else if (token.kind == TokenKind::Identifier || token.kind == TokenKind::String) {
    // A name no #define gives a value is the resource's name, upper-cased as
    // the platform stores names.
    for (char c : token.text) name.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else {
    Fail(token.at, "expected a resource name or id, found " + Describe(token));
  }
  return name;
}

// ---------------------------------------------------------------------------
// 2. ICON
// ---------------------------------------------------------------------------

void Parser::Icon(const res::ResourceName& name) {
  SkipOptionalStatements();
  // Taken before the string is read, so that an error from the loader can point at the file name.
  const SourcePosition at = tokens_.Position();
  const std::string file = ExpectString("the icon file name");
  res::IconResource icon;
  icon.name = name;
  loadIcon_(file, at, icon);
  module_.icons.push_back(std::move(icon));
}

// ---------------------------------------------------------------------------
// 3. MENU
// ---------------------------------------------------------------------------

struct NamedFlag {
  const char* keyword;
  UINT flag;
};

constexpr NamedFlag kMenuOptions[] = {
    {"CHECKED", kMfChecked},           {"GRAYED", kMfGrayed},        {"HELP", kMfHelp},
    {"INACTIVE", kMfDisabled},         {"MENUBARBREAK", kMfMenuBarBreak}, {"MENUBREAK", kMfMenuBreak},
};

UINT Parser::MenuOptions() {
  // Commas between options are optional, but one that was read must be followed by an option. ",
  // CHECKED, GRAYED" gives 0x8 | 0x1 = 0x9. With no comma read, the first token that is no option,
  // such as the next MENUITEM, ends the list and stays unread.
  UINT flags = 0;
  for (;;) {
    const bool comma = IsPunctuation(tokens_.Peek(), ',');
    if (comma) tokens_.Next();
    bool found = false;
    for (const NamedFlag& option : kMenuOptions) {
      if (AcceptKeyword(option.keyword)) {
        flags |= option.flag;
        found = true;
        break;
      }
    }
    if (!found) {
      if (comma) Fail(tokens_.Position(), "unknown menu option " + Describe(tokens_.Peek()));
      return flags;
    }
  }
}

void Parser::MenuItems(std::vector<res::MenuItemTemplate>& items) {
  // Calls itself for the block of each pop-up, so items becomes a tree in script order. An empty
  // block is accepted and leaves the list empty.
  const NestingGuard guard(nesting_, tokens_.Position());
  ExpectBegin();
  while (!AtEndOfBlock()) {
    const Token token = tokens_.Next();
    res::MenuItemTemplate item;
    if (IsKeyword(token, "MENUITEM")) {
      if (AcceptKeyword("SEPARATOR")) {
        item.flags = kMfSeparator;
      } else {
        item.text = ExpectString("the menu item text");
        ExpectComma("the menu item id");
        item.id = static_cast<UINT>(IntExpression("menu item id"));
        item.flags = MenuOptions();
      }
    } else if (IsKeyword(token, "POPUP")) {
      item.text = ExpectString("the pop-up text");
      item.flags = kMfPopup | MenuOptions();
      MenuItems(item.children);
    } else {
      Fail(token.at, "expected MENUITEM or POPUP, found " + Describe(token));
    }
    items.push_back(std::move(item));
  }
  AcceptEnd();
}

void Parser::Menu(const res::ResourceName& name) {
  SkipOptionalStatements();
  res::MenuResource menu;
  menu.name = name;
  MenuItems(menu.items);
  module_.menus.push_back(std::move(menu));
}

// ---------------------------------------------------------------------------
// 4. ACCELERATORS
// ---------------------------------------------------------------------------

constexpr NamedFlag kAcceleratorOptions[] = {
    {"VIRTKEY", kFVirtKey}, {"NOINVERT", kFNoInvert}, {"SHIFT", kFShift}, {"CONTROL", kFControl}, {"ALT", kFAlt},
};

void Parser::Accelerators(const res::ResourceName& name) {
  SkipOptionalStatements();
  res::AcceleratorResource table;
  table.name = name;
  ExpectBegin();
  while (!AtEndOfBlock()) {
    const SourcePosition at = tokens_.Position();
    // Each entry is handled in two steps: key, command and options are read first, and the key
    // code is worked out after them, since VIRTKEY comes last in the entry but decides how the
    // quoted character is read.
    std::string character;
    int key = 0;
    const bool isText = tokens_.Peek().kind == TokenKind::String;
    if (isText) {
      character = tokens_.Next().text;
    } else {
      key = IntExpression("accelerator key");
    }
    ExpectComma("the command id");
    const int command = IntExpression("command id");
    // IntExpression lets through values up to 0xFFFFFFFF and wraps the large ones to negative
    // ints, so both bounds are needed before the cast to WORD below.
    if (command < 0 || command > 0xFFFF) Fail(at, "command id must lie between 0 and 65535");
    BYTE flags = 0;
    while (AcceptPunctuation(',')) {
      // ASCII sets no flag: a key without VIRTKEY is a character anyway.
      if (AcceptKeyword("ASCII")) continue;
      bool found = false;
      for (const NamedFlag& option : kAcceleratorOptions) {
        if (AcceptKeyword(option.keyword)) {
          flags |= static_cast<BYTE>(option.flag);
          found = true;
          break;
        }
      }
      if (!found) Fail(tokens_.Position(), "unknown accelerator option " + Describe(tokens_.Peek()));
    }
    if (isText) {
      // "^C" is Ctrl+C as a character; a virtual key named by a letter is
      // the upper-case letter.
      if (character.size() == 2 && character[0] == '^' && std::isalpha(static_cast<unsigned char>(character[1]))) {
        if ((flags & kFVirtKey) != 0) Fail(at, "\"^\" keys cannot be VIRTKEY");
        // '@' is the code just before 'A', so the letter becomes its control code: 'C' is 67, and
        // minus 64 that gives 3.
        key = std::toupper(static_cast<unsigned char>(character[1])) - '@';
      } else if (character.size() == 1) {
        key = static_cast<unsigned char>(character[0]);
        // "c" gives 99 as a character but 67 with VIRTKEY, the code of the C key.
        if ((flags & kFVirtKey) != 0) key = std::toupper(key);
      } else {
        Fail(at, "accelerator key \"" + character + "\" must be one character or ^ and a letter");
      }
    }
    if (key <= 0 || key > 0xFFFF) Fail(at, "accelerator key out of range");
    // Without VIRTKEY the character itself already tells whether Shift or Ctrl was held. ALT is
    // accepted with either kind of key.
    if ((flags & (kFShift | kFControl)) != 0 && (flags & kFVirtKey) == 0) {
      Fail(at, "SHIFT and CONTROL need VIRTKEY");
    }
    table.entries.push_back({flags, static_cast<WORD>(key), static_cast<WORD>(command)});
  }
  AcceptEnd();
  module_.accelerators.push_back(std::move(table));
}

// ---------------------------------------------------------------------------
// 5. DIALOG / DIALOGEX
// ---------------------------------------------------------------------------

// The statements that name a control by kind: its class and the styles the
// kind gives before the statement's own. `implicitStyle` applies only when
// the statement gives no style at all.
struct ControlKind {
  const char* keyword;
  const char* className;
  bool hasText;
  DWORD style;
  DWORD implicitStyle;
};

constexpr ControlKind kControlKinds[] = {
    {"LTEXT", "STATIC", true, 0x0 /*SS_LEFT*/ | kWsGroup, 0},
    {"RTEXT", "STATIC", true, 0x2 /*SS_RIGHT*/ | kWsGroup, 0},
    {"CTEXT", "STATIC", true, 0x1 /*SS_CENTER*/ | kWsGroup, 0},
    {"GROUPBOX", "BUTTON", true, 0x7 /*BS_GROUPBOX*/, 0},
    {"PUSHBUTTON", "BUTTON", true, 0x0 /*BS_PUSHBUTTON*/ | kWsTabStop, 0},
    {"DEFPUSHBUTTON", "BUTTON", true, 0x1 /*BS_DEFPUSHBUTTON*/ | kWsTabStop, 0},
    {"CHECKBOX", "BUTTON", true, 0x2 /*BS_CHECKBOX*/ | kWsTabStop, 0},
    {"AUTOCHECKBOX", "BUTTON", true, 0x3 /*BS_AUTOCHECKBOX*/ | kWsTabStop, 0},
    {"RADIOBUTTON", "BUTTON", true, 0x4 /*BS_RADIOBUTTON*/, 0},
    {"AUTORADIOBUTTON", "BUTTON", true, 0x9 /*BS_AUTORADIOBUTTON*/ | kWsTabStop, 0},
    {"COMBOBOX", "COMBOBOX", false, kWsTabStop, 0x1 /*CBS_SIMPLE*/},
    {"EDITTEXT", "EDIT", false, 0x0 /*ES_LEFT*/ | kWsBorder | kWsTabStop, 0},
    {"LISTBOX", "LISTBOX", false, 0x1 /*LBS_NOTIFY*/ | kWsBorder, 0},
};

// Class names that CONTROL may give as a keyword instead of a string.
constexpr const char* kControlClasses[] = {"BUTTON", "STATIC", "EDIT", "COMBOBOX", "LISTBOX", "SCROLLBAR"};

bool IsKnownClass(const std::string& name) {
  for (const char* known : kControlClasses) {
    if (name == known) return true;
  }
  return false;
}

// The standard classes in their usual upper-case spelling; other class names
// stay as written (class names compare case-insensitively anyway).
std::string CanonicalClassName(const std::string& name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return IsKnownClass(upper) ? upper : name;
}

// Reads one control in either of two forms. CONTROL spells out class and style, and its style
// comes before the rectangle. The other keywords take both from kControlKinds, and their optional
// style follows the rectangle.
void Parser::Control(res::DialogResource& dialog, bool extended) {
  const Token statement = tokens_.Next();
  res::DialogItemTemplate item;
  constexpr DWORD kChildStyle = kWsChild | kWsVisible;

  if (IsKeyword(statement, "CONTROL")) {
    item.text = ExpectString("the control text");
    ExpectComma("the control id");
    item.id = IntExpression("control id");
    ExpectComma("the control class");
    const Token className = tokens_.Next();
    const std::string canonical = CanonicalClassName(className.text);
    // A quoted class may be anything, since a program can register its own. An unquoted one must
    // be in the list, or a mistyped word would pass as a class.
    if (className.kind == TokenKind::String) {
      item.className = canonical;
    } else if (className.kind == TokenKind::Identifier && IsKnownClass(canonical)) {
      item.className = canonical;
    } else {
      Fail(className.at, "expected a control class, found " + Describe(className));
    }
    ExpectComma("the control style");
    item.style = Style(kChildStyle);
    ExpectComma("x");
    Rectangle(item.x, item.y, item.cx, item.cy);
    // The first comma after the rectangle belongs to the extended style. A help id can only follow
    // as a second one, and its value is read and dropped. In a plain DIALOG that second comma is
    // left unread, and the next statement rejects it.
    if (AcceptPunctuation(',')) item.exStyle = Style(0);
    if (extended && AcceptPunctuation(',')) IntExpression("help id");
    dialog.items.push_back(std::move(item));
    return;
  }

  const ControlKind* kind = nullptr;
  for (const ControlKind& candidate : kControlKinds) {
    if (IsKeyword(statement, candidate.keyword)) kind = &candidate;
  }
  if (kind == nullptr) Fail(statement.at, "expected a control statement, found " + Describe(statement));

  item.className = kind->className;
  if (kind->hasText) {
    item.text = ExpectString("the control text");
    ExpectComma("the control id");
  }
  item.id = IntExpression("control id");
  ExpectComma("x");
  Rectangle(item.x, item.y, item.cx, item.cy);
  // For PUSHBUTTON this is 0x40000000 | 0x10000000 | 0x10000 = 0x50010000. It goes into Style as
  // the base, so a script can take any of these bits away again with NOT.
  const DWORD base = kChildStyle | kind->style;
  if (AcceptPunctuation(',')) {
    item.style = Style(base);
    if (AcceptPunctuation(',')) item.exStyle = Style(0);
    if (extended && AcceptPunctuation(',')) IntExpression("help id");
  } else {
    // Only a statement with no style gets the implicit one. A COMBOBOX without a style becomes
    // 0x50010001; with style 0x2 it has to be 0x50010002, and adding the implicit bit there would
    // turn it into 0x50010003.
    item.style = base | kind->implicitStyle;
  }
  dialog.items.push_back(std::move(item));
}

// The header comes first, then any number of optional statements in any order, then the controls.
// A repeated STYLE, CAPTION or FONT replaces the earlier value.
void Parser::Dialog(const res::ResourceName& name, bool extended) {
  SkipOptionalStatements();
  res::DialogResource dialog;
  dialog.name = name;
  Rectangle(dialog.x, dialog.y, dialog.cx, dialog.cy);
  if (extended && AcceptPunctuation(',')) IntExpression("help id");

  // Without STYLE a dialog is a bordered pop-up with a system menu.
  DWORD style = kWsPopup | kWsBorder | kWsSysMenu;
  bool hasCaption = false;
  bool hasFont = false;
  for (;;) {
    if (AcceptKeyword("STYLE")) {
      // STYLE replaces the default entirely. As it starts from 0, a NOT in it has nothing to
      // clear.
      style = Style(0);
    } else if (AcceptKeyword("EXSTYLE")) {
      dialog.exStyle = Style(0);
    } else if (AcceptKeyword("CAPTION")) {
      dialog.caption = ExpectString("the caption");
      hasCaption = true;
    } else if (AcceptKeyword("FONT")) {
      const SourcePosition at = tokens_.Position();
      dialog.fontPointSize = IntExpression("font size");
      if (dialog.fontPointSize <= 0) Fail(at, "font size must be positive");
      ExpectComma("the font face");
      dialog.fontFace = ExpectString("the font face");
      // DIALOGEX adds weight, italic and character set; the face and size
      // are all the dialog manager uses.
      for (int extra = 0; extended && extra < 3 && AcceptPunctuation(','); ++extra) IntExpression("font option");
      hasFont = true;
    } else if (AcceptKeyword("MENU") || AcceptKeyword("CLASS")) {
      // The operand is a single token, consumed and dropped.
      tokens_.Next();
    } else if (IsKeyword(tokens_.Peek(), "LANGUAGE") || IsKeyword(tokens_.Peek(), "VERSION") ||
               IsKeyword(tokens_.Peek(), "CHARACTERISTICS")) {
      SkipOptionalStatements();
    } else {
      break;
    }
  }
  // Added after the loop, since a STYLE below CAPTION or FONT would overwrite the bits. The
  // default 0x80880000 becomes 0x80C80000 with a caption, and 0x80C80040 with a font as well.
  if (hasCaption) style |= kWsCaption;
  if (hasFont) style |= kDsSetFont;
  dialog.style = style;

  ExpectBegin();
  while (!AtEndOfBlock()) Control(dialog, extended);
  AcceptEnd();
  module_.dialogs.push_back(std::move(dialog));
}

// ---------------------------------------------------------------------------
// 6. The script
// ---------------------------------------------------------------------------

void Parser::Script() {
  // Each round reads one whole resource: a name or id, a type keyword, and the body, which the
  // method for that type consumes up to its end. No token of the body is left behind, so the next
  // one is again a name.
  for (;;) {
    const Token first = tokens_.Next();
    if (first.kind == TokenKind::End) return;
    if (IsKeyword(first, "LANGUAGE")) {
      Expression();
      ExpectComma("the sublanguage");
      Expression();
      continue;
    }
    const res::ResourceName name = ResourceName(first);
    const Token type = tokens_.Next();
    if (IsKeyword(type, "ICON")) {
      Icon(name);
    } else if (IsKeyword(type, "MENU")) {
      Menu(name);
    } else if (IsKeyword(type, "ACCELERATORS")) {
      Accelerators(name);
    } else if (IsKeyword(type, "DIALOG")) {
      Dialog(name, false);
    } else if (IsKeyword(type, "DIALOGEX")) {
      Dialog(name, true);
    } else if (type.kind == TokenKind::Identifier) {
      Fail(type.at, "unsupported resource type '" + type.text + "'");
    } else {
      Fail(type.at, "expected a resource type, found " + Describe(type));
    }
  }
}

}  // namespace

// The parser lives for this call only. After a failure the module still holds the resources that
// were finished before it.
void ParseScript(TokenStream& tokens, const IconLoader& loadIcon, res::ResourceModule& module) {
  Parser(tokens, loadIcon, module).Script();
}

}  // namespace platform::win32::rescomp
