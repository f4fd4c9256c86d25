#!/usr/bin/env python3
"""Finds SQL text built from values.

Every statement of the program takes its values as bound parameters. A statement may still be put together
from identifiers (a table or column chosen from a fixed list, a generated placeholder list), and those
places are listed in scripts/sql-text-allowlist.txt with the reason each is safe. Any other C++ statement
that joins SQL text with `+` or fills it with `.arg(` fails this check, so a value spliced into SQL
cannot slip in unnoticed.

Usage: check-sql-text.py [source root]   (exit 1 and a list of places when something is found)
"""
import pathlib
import re
import sys

SQL = re.compile(r'\b(select\s.+\sfrom|insert\s+into|update\s+\w+\s+set|delete\s+from|create\s+(table|index|unique)|'
                 r'alter\s+table|drop\s+(table|index|database)|where\s|order\s+by|values\s*\()', re.I | re.S)
LITERAL = re.compile(r'\b(QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\s*\(\s*""\s*\)')
LITERALS_JOINED = re.compile(r'""\s*\+\s*""')
ADJACENT = re.compile(r'""\s*""')  # "a" "b" is one literal to the compiler
JOINED = re.compile(r'""\s*\+|\+\s*""|\.arg\(')


def joined(code):
    """Whether the statement joins a literal with something that is not a literal, or fills one in."""
    while ADJACENT.search(code):
        code = ADJACENT.sub('""', code)
    code = LITERAL.sub('""', code)
    while LITERALS_JOINED.search(code):
        code = LITERALS_JOINED.sub('""', code)
    return JOINED.search(code) is not None


def statements(text):
    """C++ statements (split at ';' outside literals and comments) with their first line and literals."""
    i, n = 0, len(text)
    start, line, start_line = 0, 1, 1
    literals, code = [], []
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            line += text.count('\n', i, j)
            i = n if j < 0 else j + 2
            continue
        if c == '"' and text[max(0, i - 1)] != "'":
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            line += text.count('\n', i, j)
            literals.append(text[i + 1:j])
            code.append('"' + '"')
            i = j + 1
            continue
        if c == "'" and i + 2 < n and not text[i - 1].isalnum():
            j = text.find("'", i + 1 + (text[i + 1] == '\\') + 1)
            code.append("'x'")
            i = n if j < 0 else j + 1
            continue
        if c == '\n':
            line += 1
        if c in ';{}':
            if literals:
                yield start_line, ''.join(code), literals
            literals, code = [], []
            start_line = line
            i += 1
            continue
        if not code and c.isspace():
            start_line = line
            i += 1
            continue
        code.append(c)
        i += 1


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    allowed = []
    allowlist = root / 'scripts' / 'sql-text-allowlist.txt'
    for raw in allowlist.read_text(encoding='utf-8').splitlines():
        entry = raw.split('#', 1)[0].strip()
        if entry:
            path, _, snippet = entry.partition(' ')
            allowed.append([path, snippet.strip(), 0])
    found = []
    for source in sorted((root / 'src').rglob('*.cpp')):
        relative = source.relative_to(root).as_posix()
        for line, code, literals in statements(source.read_text(encoding='utf-8')):
            text = ' '.join(literals)
            if not SQL.search(text) or not joined(code):
                continue
            hit = next((a for a in allowed if a[0] == relative and (a[1] == '*' or a[1] in text)), None)
            if hit:
                hit[2] += 1
                continue
            found.append(f'{relative}:{line}: SQL text joined or filled: "{literals[0][:70]}"')
    unused = [f'{a[0]} {a[1]}' for a in allowed if a[2] == 0]
    for f in found:
        print(f)
    for u in unused:
        print(f'allow-list entry matches nothing (remove it): {u}')
    if found or unused:
        print(f'{len(found)} place(s) build SQL text outside the allow-list.' if found else '')
        return 1
    print(f'SQL text: no value spliced ({len(allowed)} allowed identifier builders).')
    return 0


if __name__ == '__main__':
    sys.exit(main())
