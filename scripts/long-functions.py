#!/usr/bin/env python3
"""Lists the functions in src/ longer than a number of lines (60 unless
given), longest first. A function is a body whose braces stand on lines of
their own at the same indent, as the code's format writes them."""
import pathlib
import re
import sys

limit = int(sys.argv[1]) if len(sys.argv) > 1 else 60
root = pathlib.Path(__file__).resolve().parent.parent / 'src'
found = []
for path in sorted(root.rglob('*')):
    if path.suffix not in ('.cpp', '.h'):
        continue
    lines = path.read_text(encoding='utf-8', errors='replace').splitlines()
    for i, line in enumerate(lines):
        opening = re.fullmatch(r'(\s*)\{', line)
        if not opening or i == 0:
            continue
        closing = re.escape(opening.group(1)) + r'\}'
        end = next((j for j in range(i + 1, len(lines)) if re.fullmatch(closing, lines[j])), None)
        if end is None:
            continue
        head = i - 1
        while head > 0 and '(' not in lines[head]:
            head -= 1
        length = end - head + 1
        if length > limit:
            found.append((length, f'{path.relative_to(root.parent)}:{head + 1}', lines[head].strip()))
for length, where, head in sorted(found, reverse=True):
    print(f'{length:4d} {where} {head[:90]}')
sys.exit(1 if found else 0)
