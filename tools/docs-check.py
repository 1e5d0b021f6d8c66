#!/usr/bin/env python3
"""Keeps the documentation in step with itself and with the code (the DocsCheck test).

    python3 tools/docs-check.py [--root DIR]            check; exit 1 naming every difference
    python3 tools/docs-check.py [--root DIR] --write    first rewrite the key lists from docs/keys.tsv

Checks:
  keys       the key lists of README.md, the manual page, the Windows README.txt and the web page's
             help line are those docs/keys.tsv makes (--write rewrites them);
  manual     the manual page (dist/wadamoku.6.in) lists the options and exit codes of
             docs/reference.md, no more and no fewer;
  code       docs/reference.md names the options of the command line's option table, the exit
             codes of the ExitCode enum (-1 as the 255 a parent reads), the settings keys the game
             reads (with their defaults), the items of a replay's header and the trace events the
             game writes, no more and no fewer; and, for each event whose names other programs
             share (a `LevelEvent = "level"` with its `namespace Level { ... }`), the fields and
             values of that namespace;
  links      every relative link of the Markdown documents leads to a file or folder that exists,
             and to one of its headings when it names one (#anchor);
  touch      the web page's touch controls (the module of web/ whose line starts "// The kit's
             button bits") hold the kit's button bits: each of its constants, DOWN, BUTTON1,
             ESCAPE..., has the value of the kit's BitDown, BitButton1, BitEscape... (the kit's
             ButtonBit enum). The comparison first proves itself on copies with a wrong bit.

The code is searched by what it says, not by file name, so files may move between folders.
"""
import argparse
import html
import os
import re
import sys
import textwrap

# Where each copy of the key list lives, relative to the root.
KEYS = "docs/keys.tsv"
README = "README.md"
MAN_PAGE = "dist/wadamoku.6.in"
WINDOWS_README = "dist/windows/README.txt"
PAGE = "web/shell.html"
REFERENCE = "docs/reference.md"
# The folder of the page's modules, one of which copies the kit's button bits.
WEB = "web"
# The documents whose links are followed.
MARKDOWN = ["README.md", "docs", "bench/README.md"]
# Folders that hold no game code (the sources are everything else).
NOT_GAME_CODE = {".git", ".ci", "tests", "tools", "bench", "docs", "dist", "cmake"}

GENERATED = "Made from docs/keys.tsv by tools/docs-check.py --write: change the table, not these lines."
TEXT_WIDTH = 78


class Failures:
    def __init__(self):
        self.lines = []

    def add(self, what, text):
        self.lines.append("%s: %s" % (what, text))

    def compare_sets(self, what, left_name, left, right_name, right):
        for name in sorted(left - right):
            self.add(what, "%s has %s, %s has not" % (left_name, name, right_name))
        for name in sorted(right - left):
            self.add(what, "%s has %s, %s has not" % (right_name, name, left_name))


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def write(root, path, text):
    with open(os.path.join(root, path), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


# ---- The key table and its four renderings ---------------------------------------------------

def load_keys(text):
    """The key rows (dicts) and the notes (strings) of keys.tsv."""
    keys, notes = [], []
    header_seen = False
    for number, line in enumerate(text.splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != 5:
            raise ValueError("%s:%d: %d columns, expected 5 (kind, keyboard, game pad, use, page)"
                             % (KEYS, number, len(cells)))
        kind, keyboard, pad, use, page = cells
        if not header_seen:
            header_seen = True  # the column names
            continue
        if kind == "key" and keyboard and use:
            keys.append({"keyboard": keyboard, "pad": pad, "use": use, "page": page})
        elif kind == "note" and use and not (keyboard or pad or page):
            notes.append(use)
        else:
            raise ValueError("%s:%d: a key needs its keyboard and use columns, a note only its use column"
                             % (KEYS, number))
    if not keys:
        raise ValueError("%s: no keys" % KEYS)
    return keys, notes


def markdown_block(keys, notes):
    lines = ["<!-- %s -->" % GENERATED, "| key | game pad | use |", "|---|---|---|"]
    lines += ["| %s | %s | %s |" % (k["keyboard"], k["pad"], k["use"]) for k in keys]
    for note in notes:
        lines += ["", note]
    return "\n".join(lines)


def roff(text):
    """Text for the manual page: backslashes escaped, `code` in bold with its dashes as minus signs."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"`([^`]*)`", lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fR", text)
    return "\\&" + text if text[:1] in (".", "'") else text


def capital(text):
    return text[:1].upper() + text[1:]


def sentence(text):
    text = capital(text)
    return text if text.endswith(".") else text + "."


def man_block(keys, notes):
    lines = ['.\\" ' + GENERATED]
    for k in keys:
        lines += [".TP", ".B " + roff(capital(k["keyboard"])), roff(sentence(k["use"]))]
        if k["pad"]:
            lines += [".br", roff("Game pad: %s." % k["pad"])]
    for note in notes:
        lines += [".PP", roff(note)]
    return "\n".join(lines)


def plain(text):
    return text.replace("`", "")


def text_block(keys, notes):
    lines = []
    for k in keys:
        head = capital(plain(k["keyboard"])) + ("; game pad: " + plain(k["pad"]) if k["pad"] else "")
        lines += textwrap.wrap(head, TEXT_WIDTH, initial_indent="  ", subsequent_indent="    ")
        lines += textwrap.wrap(plain(k["use"]), TEXT_WIDTH, initial_indent="      ", subsequent_indent="      ")
    for note in notes:
        lines += [""] + textwrap.wrap(plain(note), TEXT_WIDTH)
    return "\n".join(lines)


def page_line(keys):
    return " &middot; ".join(html.escape(plain(k["page"]), quote=False) for k in keys if k["page"])


# Each copy: the text between its section's heading and the next one, or the help div's content.

def section_span(lines, start_test, end_test, what):
    """The index range (begin, end) of the lines after the first line passing start_test, up to
    the next line passing end_test, without the blank lines at either end."""
    begin = next((i + 1 for i, line in enumerate(lines) if start_test(i, line)), None)
    if begin is None:
        raise ValueError("%s: its key section is missing" % what)
    end = next((i for i in range(begin, len(lines)) if end_test(i, lines[i])), len(lines))
    while begin < end and not lines[begin].strip():
        begin += 1
    while end > begin and not lines[end - 1].strip():
        end -= 1
    return begin, end


def splice_section(text, span_of, block, what):
    lines = text.split("\n")
    begin, end = span_of(lines, what)
    old = "\n".join(lines[begin:end])
    return old, "\n".join(lines[:begin] + block.split("\n") + lines[end:])


def markdown_span(lines, what):
    return section_span(lines, lambda i, l: l.strip() == "## Keys", lambda i, l: l.startswith("## "), what)


def man_span(lines, what):
    return section_span(lines, lambda i, l: l.strip() == ".SH KEYS", lambda i, l: l.startswith(".SH "), what)


def text_heading(lines, i):
    """Whether line i is a heading of the README.txt: a line underlined with dashes or '='."""
    return (i + 1 < len(lines) and lines[i].strip() != "" and len(lines[i + 1]) == len(lines[i])
            and re.fullmatch(r"-+|=+", lines[i + 1]) is not None)


def text_span(lines, what):
    begin = next((i + 2 for i, l in enumerate(lines) if l == "Keys" and text_heading(lines, i)), None)
    if begin is None:
        raise ValueError("%s: its Keys section is missing" % what)
    return section_span(lines, lambda i, l: i == begin - 1, lambda i, l: text_heading(lines, i), what)


def key_copies(root, keys, notes):
    """(path, old block, new block, the file rewritten) for each copy of the key list."""
    copies = []
    for path, span_of, block in ((README, markdown_span, markdown_block(keys, notes)),
                                 (MAN_PAGE, man_span, man_block(keys, notes)),
                                 (WINDOWS_README, text_span, text_block(keys, notes))):
        text = read(root, path)
        old, new_text = splice_section(text, span_of, block, path)
        copies.append((path, old, block, new_text))
    text = read(root, PAGE)
    match = re.search(r'(<div id="help">)(.*?)(</div>)', text)
    if match is None:
        raise ValueError('%s: no <div id="help"> line' % PAGE)
    line = page_line(keys)
    copies.append((PAGE, match.group(2), line, text[:match.start(2)] + line + text[match.end(2):]))
    return copies


def check_keys(root, failures, rewrite):
    keys, notes = load_keys(read(root, KEYS))
    for path, old, new, new_text in key_copies(root, keys, notes):
        if old == new:
            continue
        if rewrite:
            write(root, path, new_text)
            print("docs-check: rewrote the keys of %s" % path)
            continue
        first = next((i for i, (a, b) in enumerate(zip(old.split("\n"), new.split("\n"))) if a != b),
                     min(len(old.split("\n")), len(new.split("\n"))))
        failures.add("keys", "%s differs from %s (run python3 tools/docs-check.py --write) at its key line %d:\n"
                     "    it has:          %r\n    the table makes: %r"
                     % (path, KEYS, first + 1, (old.split("\n") + [""])[first], (new.split("\n") + [""])[first]))


# ---- docs/reference.md against the manual page and the code -----------------------------------

def markdown_table(text, heading):
    """The body rows (lists of cells, without the column names) of the tables in the section under
    `heading` ("## Options"), up to the next heading of the same or a higher level."""
    level = len(heading) - len(heading.lstrip("#"))
    lines = text.split("\n")
    if heading not in lines:
        raise ValueError("%s: no section %r" % (REFERENCE, heading))
    rows = []
    section = lines[lines.index(heading) + 1:]
    separator = re.compile(r"\|[\s:|-]+\|")
    for i, line in enumerate(section):
        m = re.match(r"(#+) ", line)
        if m and len(m.group(1)) <= level:
            break
        is_header = i + 1 < len(section) and separator.fullmatch(section[i + 1].strip()) is not None
        if line.startswith("|") and not separator.fullmatch(line.strip()) and not is_header:
            rows.append([c.strip() for c in line.strip().strip("|").split("|")])
    return rows


OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")


def man_sections(page):
    """{section name: [its lines]} of a roff page."""
    sections, name = {}, None
    for line in page.split("\n"):
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            sections[name] = []
        elif name is not None:
            sections[name].append(line)
    return sections


def man_tags(lines):
    """The tag lines of a section's .TP paragraphs, with roff's \\- as plain dashes."""
    return [lines[i + 1].replace("\\-", "-") for i, line in enumerate(lines[:-1]) if line == ".TP"]


def game_sources(root):
    """The text of every C++ file of the game, comments left out."""
    texts = []
    for folder, dirs, files in os.walk(root):
        if folder == root:
            dirs[:] = [d for d in dirs if d not in NOT_GAME_CODE and not d.startswith("build")]
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    text = f.read()
                texts.append(re.sub(r"//[^\n]*", "", text))
    return "\n".join(texts)


def found(what, names, failures):
    if not names:
        failures.add("code", "no %s found in the game's sources: the search in tools/docs-check.py needs updating"
                     % what)
    return names


def code_cells(cell):
    return re.findall(r"`([^`]+)`", cell)


def check_reference(root, failures):
    reference = read(root, REFERENCE)
    sections = man_sections(read(root, MAN_PAGE))
    code = game_sources(root)

    # Options.
    doc_options = {name for row in markdown_table(reference, "## Options")
                   for name in OPTION.findall(row[0])}
    man_options = {name for tag in man_tags(sections.get("OPTIONS", [])) for name in OPTION.findall(tag)}
    failures.compare_sets("manual", REFERENCE + " (Options)", doc_options, MAN_PAGE + " (OPTIONS)", man_options)
    code_options = set()
    for name, alias in re.findall(r'\{\s*"(--[a-z][a-z-]*)",\s*(?:nullptr|"(-[a-z])")', code):
        code_options |= {name} | ({alias} if alias else set())
    found("option table", code_options, failures)
    failures.compare_sets("code", REFERENCE + " (Options)", doc_options, "the option table", code_options)

    # Exit codes.
    doc_codes = {int(row[0]) for row in markdown_table(reference, "## Exit codes")
                 if re.fullmatch(r"\d+", row[0])}
    man_codes = {int(tag.split()[-1]) for tag in man_tags(sections.get("EXIT STATUS", []))
                 if re.fullmatch(r"\.B \d+", tag)}
    failures.compare_sets("manual", REFERENCE + " (Exit codes)", {str(c) for c in doc_codes},
                          MAN_PAGE + " (EXIT STATUS)", {str(c) for c in man_codes})
    # The enum's values as a parent process reads them: one byte, so -1 is 255.
    enum = re.search(r"enum\s+class\s+ExitCode\s*:\s*int\s*\{([^}]*)\}", code)
    code_codes = {str(int(v) % 256) for v in re.findall(r"\w+\s*=\s*(-?\d+)", enum.group(1))} if enum else set()
    found("ExitCode enum", code_codes, failures)
    failures.compare_sets("code", REFERENCE + " (Exit codes)", {str(c) for c in doc_codes}, "the ExitCode enum",
                          code_codes)

    # Settings keys and their defaults.
    doc_keys = set()
    for row in markdown_table(reference, "## Settings file"):
        default = re.match(r"-?\d+", row[2])
        for key in code_cells(row[1]):
            doc_keys.add("%s/%s=%s" % (row[0].strip("`"), key, default.group(0) if default else "?"))
    code_keys = {"%s/%s=%s" % m for m in re.findall(r'GetInt\(\s*"(\w+)",\s*"(\w+)",\s*(-?\d+)\s*\)', code)}
    code_keys |= {"%s/%s=%s" % m for m in re.findall(r'ReadBool\(\s*\w+,\s*"(\w+)",\s*"(\w+)",\s*(-?\d+)\s*\)', code)}
    # The settings table's rows: {Setting::Id, "Section", "Key", flag, default, ...}.
    code_keys |= {"%s/%s=%s" % m for m in re.findall(r'\{Setting::\w+,\s*"(\w+)",\s*"(\w+)",\s*\w+,\s*(-?\d+),', code)}
    found("settings keys", code_keys, failures)
    failures.compare_sets("code", REFERENCE + " (Settings file)", doc_keys, "the settings reader", code_keys)

    # The replay header's items.
    doc_items = {name for row in markdown_table(reference, "### The header")
                 for name in code_cells(row[0])}
    # The settings table's rows that change play: {Setting::Id, "Section", "Key", ..., true},
    code_items = set(re.findall(r'\{Setting::\w+,\s*"\w+",\s*"(\w+)",[^{}]*,\s*true\s*\}', code))
    found("replay settings", code_items, failures)
    names = re.search(r"ItemNames\[\w*\]\s*=\s*\{([^}]*)\}", code)
    code_items |= set(re.findall(r'"(\w+)"', names.group(1))) if names else set()
    found("replay header items", names is not None, failures)
    failures.compare_sets("code", REFERENCE + " (The header)", doc_items, "the replay reader", code_items)

    # Trace events.
    doc_events = {name for row in markdown_table(reference, "## Trace")
                  for name in code_cells(row[0])}
    code_events = set(re.findall(r'TraceEvent(?:\s+\w+)?\(\s*"(\w+)"\s*\)', code))
    # The events whose names are shared with their readers: `LevelEvent = "level"`, and the
    # event's fields and values in `namespace Level { Grade = "grade"; ... }`.
    shared = re.findall(r'std::string_view\s+(\w+)Event\s*=\s*"(\w+)"', code)
    found("shared trace event names", shared, failures)
    doc_rows = {name: row for row in markdown_table(reference, "## Trace") for name in code_cells(row[0])}
    for space, event in shared:
        code_events.add(event)
        body = re.search(r"namespace\s+%s\s*\{([^{}]*)\}" % space, code)
        if body is None or event not in doc_rows:
            continue
        code_words = set(re.findall(r'=\s*"(\w+)"', body.group(1)))
        doc_words = set(code_cells(doc_rows[event][1]))
        failures.compare_sets("code", "%s (Trace, %s)" % (REFERENCE, event), doc_words,
                              "the shared names of %s" % event, code_words)
    found("trace events", code_events, failures)
    failures.compare_sets("code", REFERENCE + " (Trace)", doc_events, "the game's code", code_events)


# ---- The touch controls' button bits against the kit's ------------------------------------

BITS_MARK = "// The kit's button bits"
INTEGER = r"(?:0x[0-9a-fA-F]+|[0-9]+)"


def integer(text):
    return int(text, 16) if text.lower().startswith("0x") else int(text)


def kit_bits(code):
    """{name without "Bit": value} of the kit's ButtonBit enum in `code`, or None without one."""
    enum = re.search(r"enum\s+ButtonBit\b[^{]*\{([^}]*)\}", code)
    if enum is None:
        return None
    bits = {}
    for name, value, shift in re.findall(r"\bBit(\w+)\s*=\s*(%s)\s*(?:<<\s*(%s))?" % (INTEGER, INTEGER), enum.group(1)):
        bits[name] = integer(value) << (integer(shift) if shift else 0)
    return bits


def page_bits(text):
    """{NAME: value} of the declaration that follows the button bits' mark in `text`, or None
    without the mark."""
    lines = text.split("\n")
    start = next((i for i, line in enumerate(lines) if line.strip().startswith(BITS_MARK)), None)
    if start is None:
        return None
    declaration = []
    for line in lines[start + 1:]:
        declaration.append(line)
        if ";" in line:
            break
    body = re.sub(r"^\s*(?:const|let|var)\s+", "", " ".join(declaration)).split(";")[0]
    bits = {}
    for item in body.split(","):
        m = re.fullmatch(r"\s*([A-Z][A-Z0-9_]*)\s*=\s*(%s)\s*" % INTEGER, item)
        bits[m.group(1) if m else item.strip()] = integer(m.group(2)) if m else None
    return bits


def compare_bits(kit, page, where):
    """The differences between the page's copy (`where`) and the kit's bits, as sentences."""
    out = []
    for name, value in page.items():
        kit_name = name.title().replace("_", "")  # BUTTON1 -> Button1, the kit's BitButton1
        if value is None:
            out.append("%s has %r, not a NAME = number the check can read" % (where, name))
        elif kit_name not in kit:
            out.append("%s has %s, the kit has no Bit%s" % (where, name, kit_name))
        elif kit[kit_name] != value:
            out.append("%s has %s = %#x, the kit's Bit%s is %#x" % (where, name, value, kit_name, kit[kit_name]))
    if not page:
        out.append("%s copies none of the kit's button bits" % where)
    return out


# A kit, and copies of its bits the comparison must refuse or take: (what, the copy's declaration,
# whether it is wrong).
BITS_FIXTURE_KIT = "enum ButtonBit : std::int32_t { BitDown = 1 << 0, BitUp = 1 << 3, BitButton1 = 1 << 4, " \
                   "BitEscape = 1 << 12, };"
BITS_CASES = [
    ("the same bits", "const DOWN = 1, UP = 8, BUTTON1 = 0x10, ESCAPE = 0x1000;", False),
    ("a wrong bit", "const DOWN = 1, UP = 8, BUTTON1 = 0x10, ESCAPE = 0x800;", True),
    ("two bits swapped", "const DOWN = 8, UP = 1;", True),
    ("a name the kit lacks", "const DOWN = 1, START = 0x20;", True),
    ("a value the check cannot read", "const DOWN = 1, UP = 1 << 3;", True),
]


def check_touch_bits(root, failures):
    kit = kit_bits(game_sources(root))
    for what, declaration, wrong in BITS_CASES:
        said = compare_bits(kit_bits(BITS_FIXTURE_KIT), page_bits(BITS_MARK + "\n" + declaration), "the copy")
        if bool(said) != wrong:
            failures.add("touch", "the comparison %s %s: %s" % ("missed" if wrong else "refused", what, said))
    if kit is None:
        failures.add("touch", "no ButtonBit enum found in the game's sources: tools/docs-check.py needs updating")
        return
    copies = []
    for name in sorted(os.listdir(os.path.join(root, WEB))):
        if name.endswith(".js"):
            bits = page_bits(read(root, os.path.join(WEB, name)))
            if bits is not None:
                copies.append(name)
                for line in compare_bits(kit, bits, "%s/%s" % (WEB, name)):
                    failures.add("touch", line)
    if not copies:
        failures.add("touch", "no module of %s/ copies the kit's button bits (a line starting %r)" % (WEB, BITS_MARK))


# ---- Links ----------------------------------------------------------------------------------

def heading_anchors(text):
    """The #anchors of a Markdown document's headings, as the usual renderers make them: lower
    case, punctuation dropped, spaces as dashes."""
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    return {re.sub(r"[^\w\- ]", "", m.lower()).replace(" ", "-")
            for m in re.findall(r"^#+ +(.+?) *$", text, flags=re.M)}


def check_links(root, failures):
    documents = []
    for path in MARKDOWN:
        full = os.path.join(root, path)
        if os.path.isdir(full):
            documents += [os.path.join(path, n) for n in sorted(os.listdir(full)) if n.endswith(".md")]
        elif os.path.exists(full):
            documents.append(path)
        else:
            failures.add("links", "%s is missing" % path)
    for doc in documents:
        text = re.sub(r"```.*?```", "", read(root, doc), flags=re.S)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            if target.startswith("/"):
                failures.add("links", "%s links to %s: links are relative" % (doc, target))
                continue
            file_part, _, anchor = target.partition("#")
            path = os.path.normpath(os.path.join(os.path.dirname(doc), file_part)) if file_part else doc
            if not os.path.exists(os.path.join(root, path)):
                failures.add("links", "%s links to %s, which does not exist" % (doc, target))
            elif anchor and path.endswith(".md") and anchor not in heading_anchors(read(root, path)):
                failures.add("links", "%s links to %s, which has no heading for #%s" % (doc, target, anchor))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--write", action="store_true", help="rewrite the key lists from docs/keys.tsv first")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    failures = Failures()
    for check in (lambda: check_keys(root, failures, args.write), lambda: check_reference(root, failures),
                  lambda: check_links(root, failures), lambda: check_touch_bits(root, failures)):
        try:
            check()
        except (OSError, ValueError) as e:
            failures.add("read", str(e))
    for line in failures.lines:
        print("docs-check: " + line)
    if failures.lines:
        print("docs-check: FAILED, %d differences" % len(failures.lines))
        return 1
    print("docs-check: the key lists, the manual page, the reference, the links and the touch controls' bits agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
