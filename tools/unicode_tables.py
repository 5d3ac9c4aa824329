#!/usr/bin/env python3
"""Generates the Unicode tables of support/unicode from the Unicode Character Database.

    unicode_tables.py DATA_DIR IDNA_TABLE VERSION OUT.cpp

DATA_DIR holds UnicodeData.txt, DerivedCoreProperties.txt, DerivedNormalizationProps.txt and
extracted/ (DerivedBidiClass.txt, DerivedJoiningType.txt); IDNA_TABLE is IdnaMappingTable.txt.
Every file must be of Unicode VERSION, or nothing is written.

Each code point gets a property record (bidi class, joining type, combining class, flags) and a
replacement: what domain processing turns it into, already in canonical decomposition (mapped
code points: their mapping; disallowed ones: U+FFFD; ignored ones: nothing). Both are reached by a
three-level lookup: cp >> 10, then (cp >> 6) & 15, then cp & 63, with equal blocks shared.
"""
import re
import sys

BIDI_CLASSES = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON",
                "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]
BIDI_LONG = {"Left_To_Right": "L", "Right_To_Left": "R", "Arabic_Letter": "AL",
             "European_Terminator": "ET", "Boundary_Neutral": "BN"}
JOINING_TYPES = ["U", "C", "D", "L", "R", "T"]

# Mappings of later UTS #46 revisions that the URL Standard's data already expects: case pairs
# and compatibility ideographs that 15.0 still disallows, and format characters it now ignores.
# (first, last, first replacement or None for ignored); first..last map in order.
NEWER_MAPPINGS = [
    (0x04C0, 0x04C0, 0x04CF), (0x10A0, 0x10C5, 0x2D00), (0x180E, 0x180E, None),
    (0x1E9E, 0x1E9E, 0x00DF), (0x206A, 0x206F, None), (0x2132, 0x2132, 0x214E),
    (0x2183, 0x2183, 0x2184), (0x2F868, 0x2F868, 0x36FC), (0x2F874, 0x2F874, 0x5F53),
    (0x2F91F, 0x2F91F, 0x243AB), (0x2F95F, 0x2F95F, 0x7AEE), (0x2F9BF, 0x2F9BF, 0x45D7),
]

FLAG_MARK = 1              # General_Category M
FLAG_LETTER_OR_DIGIT = 2   # Alphabetic, or General_Category Nd, Nl or No
FLAG_COMBINES_BACK = 4     # NFC_Quick_Check Maybe: may compose with what precedes it

MAX = 0x110000
HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3


def fail(message):
    sys.exit("unicode_tables: " + message)


def data_lines(path, version):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith("UnicodeData.txt"):
        pass  # carries no version line; its companions are checked
    elif not re.search(r"(Version: |-)" + re.escape(version) + r"(\.txt)?\b", text[:2000]):
        fail(f"{path} is not of Unicode {version}")
    return text.splitlines()


def ranges(lines):
    """(first, last, fields) of each data line."""
    for line in lines:
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = [f.strip() for f in line.split(";")]
        span = fields[0].split("..")
        first = int(span[0], 16)
        last = int(span[-1], 16)
        yield first, last, fields[1:]


def parse_unicode_data(path):
    category = ["Cn"] * MAX
    ccc = [0] * MAX
    decomposition = {}
    pending = None
    for line in data_lines(path, ""):
        fields = line.split(";")
        cp = int(fields[0], 16)
        if fields[1].endswith(", Last>"):
            for c in range(pending, cp + 1):
                category[c] = fields[2]
            continue
        if fields[1].endswith(", First>"):
            pending = cp
            continue
        category[cp] = fields[2]
        ccc[cp] = int(fields[3])
        if fields[5] and not fields[5].startswith("<"):
            decomposition[cp] = [int(x, 16) for x in fields[5].split()]
    return category, ccc, decomposition


def full_decomposition(cp, decomposition):
    if HANGUL_FIRST <= cp <= HANGUL_LAST:
        return [cp]  # kept whole: composition handles syllables by arithmetic
    if cp not in decomposition:
        return [cp]
    out = []
    for c in decomposition[cp]:
        out += full_decomposition(c, decomposition)
    return out


def canonical_order(cps, ccc):
    out = list(cps)
    for i in range(1, len(out)):
        j = i
        while j > 0 and ccc[out[j]] != 0 and ccc[out[j - 1]] > ccc[out[j]]:
            out[j - 1], out[j] = out[j], out[j - 1]
            j -= 1
    return out


def main():
    if len(sys.argv) != 5:
        fail("usage: unicode_tables.py DATA_DIR IDNA_TABLE VERSION OUT.cpp")
    data_dir, idna_path, version, out_path = sys.argv[1:]

    category, ccc, decomposition = parse_unicode_data(f"{data_dir}/UnicodeData.txt")

    bidi = ["L"] * MAX
    bidi_lines = data_lines(f"{data_dir}/extracted/DerivedBidiClass.txt", version)
    for line in bidi_lines:
        m = re.match(r"#\s*@missing:\s*([0-9A-F]+)\.\.([0-9A-F]+);\s*(\w+)", line)
        if m:
            for c in range(int(m.group(1), 16), int(m.group(2), 16) + 1):
                bidi[c] = BIDI_LONG[m.group(3)]
    for first, last, fields in ranges(bidi_lines):
        if fields[0] not in BIDI_CLASSES:
            fail(f"unknown bidi class {fields[0]}")
        for c in range(first, last + 1):
            bidi[c] = fields[0]

    joining = ["U"] * MAX
    for first, last, fields in ranges(data_lines(f"{data_dir}/extracted/DerivedJoiningType.txt", version)):
        if fields[0] not in JOINING_TYPES:
            fail(f"unknown joining type {fields[0]}")
        for c in range(first, last + 1):
            joining[c] = fields[0]

    alphabetic = [False] * MAX
    for first, last, fields in ranges(data_lines(f"{data_dir}/DerivedCoreProperties.txt", version)):
        if fields[0] == "Alphabetic":
            for c in range(first, last + 1):
                alphabetic[c] = True

    exclusion = [False] * MAX
    combines_back = [False] * MAX
    for first, last, fields in ranges(data_lines(f"{data_dir}/DerivedNormalizationProps.txt", version)):
        if fields[0] == "Full_Composition_Exclusion":
            for c in range(first, last + 1):
                exclusion[c] = True
        elif fields[0] == "NFC_QC" and fields[1] == "M":
            for c in range(first, last + 1):
                combines_back[c] = True

    # Domain processing: nontransitional, without the STD3 rules.
    replacement = [None] * MAX  # None: the code point stays
    for first, last, fields in ranges(data_lines(idna_path, version)):
        status = fields[0]
        if status in ("valid", "deviation", "disallowed_STD3_valid"):
            continue
        for c in range(first, last + 1):
            if status in ("mapped", "disallowed_STD3_mapped"):
                replacement[c] = [int(x, 16) for x in fields[1].split()]
            elif status == "ignored":
                replacement[c] = []
            elif status == "disallowed":
                replacement[c] = [0xFFFD]
            else:
                fail(f"unknown IDNA status {status}")
    for first, last, to in NEWER_MAPPINGS:
        for c in range(first, last + 1):
            replacement[c] = [] if to is None else [to + c - first]

    # A replacement is stored decomposed; so is a kept code point with a decomposition.
    for c in range(MAX):
        source = replacement[c] if replacement[c] is not None else [c]
        decomposed = []
        for x in source:
            decomposed += full_decomposition(x, decomposition)
        decomposed = canonical_order(decomposed, ccc)
        replacement[c] = None if decomposed == [c] else decomposed

    compositions = []
    for cp, parts in decomposition.items():
        if len(parts) == 2 and not exclusion[cp]:
            compositions.append((parts[0], parts[1], cp))
    compositions.sort()

    # Property records and replacement sequences, numbered in order of first use.
    records, record_index = [], {}
    sequences, sequence_index, pool = [(0, 0)], {(): 0}, []
    entries = []
    for c in range(MAX):
        flags = 0
        if category[c].startswith("M"):
            flags |= FLAG_MARK
        if alphabetic[c] or category[c] in ("Nd", "Nl", "No"):
            flags |= FLAG_LETTER_OR_DIGIT
        if combines_back[c]:
            flags |= FLAG_COMBINES_BACK
        record = (BIDI_CLASSES.index(bidi[c]), JOINING_TYPES.index(joining[c]), ccc[c], flags)
        if record not in record_index:
            record_index[record] = len(records)
            records.append(record)
        seq = 0
        if replacement[c] is not None:
            key = tuple(replacement[c])
            if key not in sequence_index:
                sequence_index[key] = len(sequences)
                sequences.append((len(pool), len(key)))
                pool += key
            seq = sequence_index[key] if key else 0xFFFF
        entries.append((record_index[record], seq))
    if len(records) >= 0xFFFF or len(sequences) >= 0xFFFF or len(pool) >= (1 << 24):
        fail("tables outgrew their index types")

    leaves, leaf_index, mids, mid_index, top = [], {}, [], {}, []
    for hi in range(MAX >> 10):
        mid = []
        for m in range(16):
            start = (hi << 10) | (m << 6)
            block = tuple(entries[start:start + 64])
            if block not in leaf_index:
                leaf_index[block] = len(leaves)
                leaves.append(block)
            mid.append(leaf_index[block])
        mid = tuple(mid)
        if mid not in mid_index:
            mid_index[mid] = len(mids)
            mids.append(mid)
        top.append(mid_index[mid])

    def rows(values, per_line=12):
        values = list(values)
        return ",\n".join("    " + ", ".join(values[i:i + per_line]) for i in range(0, len(values), per_line))

    out = []
    out.append(f"// Generated by tools/unicode_tables.py from the Unicode {version} data files. Do not edit.")
    out.append('#include "support/unicode/tables.hpp"\n')
    out.append("namespace kelvaro::support::unicode::tables {\n")
    out.append(f"const std::uint16_t top[{len(top)}] = {{\n{rows((str(x) for x in top), 20)}}};\n")
    out.append(f"const std::uint16_t middle[{len(mids) * 16}] = {{\n"
               f"{rows((str(x) for mid in mids for x in mid), 16)}}};\n")
    out.append(f"const Entry leaves[{len(leaves) * 64}] = {{\n"
               f"{rows((f'{{{r}, {s}}}' for leaf in leaves for r, s in leaf), 8)}}};\n")
    out.append(f"const Properties properties[{len(records)}] = {{\n"
               f"{rows((f'{{{b}, {j}, {k}, {f}}}' for b, j, k, f in records), 6)}}};\n")
    out.append(f"const Sequence sequences[{len(sequences)}] = {{\n"
               f"{rows((f'{{{o}, {n}}}' for o, n in sequences), 8)}}};\n")
    out.append(f"const char32_t sequence_code_points[{max(len(pool), 1)}] = {{\n"
               f"{rows((f'0x{x:X}' for x in pool or [0]), 10)}}};\n")
    out.append(f"const Composition compositions[{len(compositions)}] = {{\n"
               f"{rows((f'{{0x{a:X}, 0x{b:X}, 0x{c:X}}}' for a, b, c in compositions), 4)}}};\n")
    out.append(f"const std::size_t composition_count = {len(compositions)};\n")
    newer = ", ".join(f"{{0x{a:X}, 0x{b:X}, 0x{0 if c is None else c:X}}}" for a, b, c in NEWER_MAPPINGS)
    out.append(f"const NewerMapping newer_mappings[{len(NEWER_MAPPINGS)}] = {{{newer}}};\n")
    out.append(f"const std::size_t newer_mapping_count = {len(NEWER_MAPPINGS)};\n")
    out.append("}  // namespace kelvaro::support::unicode::tables")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print(f"unicode_tables: {len(top)} top, {len(mids)} middle blocks, {len(leaves)} leaves, "
          f"{len(records)} records, {len(sequences)} sequences ({len(pool)} code points), "
          f"{len(compositions)} compositions")


if __name__ == "__main__":
    main()
