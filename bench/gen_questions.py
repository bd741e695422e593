#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes question files of about 1 MB, 10 MB and 100 MB for the CSV reader's benchmark.

Each row is a question, its four options and the answer (the text of one option). About a fifth
of the cells are quoted; quoted cells hold commas, CR LF line breaks and doubled quotes now and
then; some text is not ASCII (accents, Greek, Devanagari, CJK, emoji). Rows end with CR LF.
The files are the same on every run (fixed seed).

For the reader's memory it also writes files of the shapes that cost most per byte: one-letter
cells, empty cells, rows of one short cell, one cell of 200 MB, and the 100 MB file with LF line
ends (read twice: once by the dialect, then with LF).

usage: gen_questions.py [DIR]   (default: bench/data next to this script)
"""
import os
import random
import sys

SIZES = {"questions-1MB.csv": 1 << 20, "questions-10MB.csv": 10 << 20, "questions-100MB.csv": 100 << 20}

STEMS = [
    "Which of the following is the capital of {}?",
    "What is the value of {} when x equals 3?",
    "Who wrote the book {}?",
    "In which year did {} take place?",
    "Which gas makes up most of {}?",
    "What does the abbreviation {} stand for?",
    "Choose the correct plural of {}.",
    "Which organ of the human body is responsible for {}?",
    "The chemical symbol {} stands for which element?",
    "How many sides does {} have?",
]
WORDS = ("the river delta, photosynthesis, the French Revolution, a regular hexagon, Earth's atmosphere, "
         "the Pythagorean theorem, digestion, the water cycle, a prime number, the Industrial Age, "
         "continental drift, the solar system, Newton's second law, the periodic table, a quadrilateral, "
         "the Mughal Empire, electricity, the human heart, volcanoes, the Roman Republic").split(", ")
NON_ASCII = ["café", "naïve", "Ångström", "π × r²", "Σ of the series", "भारत", "हिमालय", "日本の首都",
             "Ελλάδα", "Zürich", "São Paulo", "😀 emoji", "Москва", "½ + ¼", "Ω resistance"]
OPTIONS = ["Paris", "London", "Berlin", "Madrid", "Nitrogen", "Oxygen", "Carbon dioxide", "Hydrogen",
           "1789", "1857", "1914", "1947", "six", "eight", "five", "seven", "breathing", "pumping blood",
           "filtering blood", "digestion of food", "x² + 2x + 1", "3x - 4", "12", "42", "0.5", "007",
           "None of the above", "All of the above", "Sodium", "Potassium", "Iron", "Gold"]


def text(rng):
    r = rng.random()
    if r < 0.12:
        return rng.choice(NON_ASCII)
    return rng.choice(WORDS)


def question(rng):
    q = rng.choice(STEMS).format(text(rng))
    if rng.random() < 0.3:
        q += " " + rng.choice(["Read the passage carefully before you answer.", "Give the best answer.",
                               "Ignore units.", "Assume standard conditions of temperature and pressure."])
    return q


def option(rng):
    o = rng.choice(OPTIONS)
    if rng.random() < 0.08:
        o = rng.choice(NON_ASCII)
    return o


def special(rng, cell):
    """A cell that needs quoting: a comma, a line break or a quote in it."""
    r = rng.random()
    if r < 0.5:
        return cell + ", " + rng.choice(["or both", "in that order", "approximately", "as written"])
    if r < 0.75:
        return cell + "\r\n(" + rng.choice(["see figure 2", "two marks", "from the textbook"]) + ")"
    return 'the so-called "' + cell + '"'


def cell_csv(rng, cell):
    # A fifth of the cells are quoted: some because they must be, the rest because the writer quotes.
    if rng.random() < 0.2:
        if rng.random() < 0.35:
            cell = special(rng, cell)
        return '"' + cell.replace('"', '""') + '"'
    return cell


def write(path, size, rng):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("Question,Option A,Option B,Option C,Option D,Answer\r\n")
        written = 0
        lines = []
        while written < size:
            opts = rng.sample(OPTIONS, 4) if rng.random() < 0.9 else [option(rng) for _ in range(4)]
            ans = rng.choice(opts)
            row = [question(rng)] + opts + [ans]
            line = ",".join(cell_csv(rng, c) for c in row) + "\r\n"
            lines.append(line)
            written += len(line.encode("utf-8"))
            if len(lines) >= 10000:
                f.write("".join(lines))
                lines = []
        f.write("".join(lines))


# name -> (the first row, the row repeated after it, size)
SHAPES = {
    "one-letter-cells-52MB.csv": (b"", b"a,b,c,d,e,f\r\n", 52 * 1000 * 1000),
    "empty-cells-52MB.csv": (b"", b",,,,,\r\n", 52 * 1000 * 1000),
    "short-rows-52MB.csv": (b"", b"x\r\n", 52 * 1000 * 1000),
    "one-long-cell-200MB.csv": (b"Q,A\r\n", "abc \u00e9\u65e5\U0001F600 ".encode("utf-8"), 200 * 1000 * 1000),
}


def write_shape(path, first, row, size):
    chunk = row * max(1, (1 << 20) // len(row))
    with open(path, "wb") as f:
        f.write(first)
        written = len(first)
        while written + len(chunk) <= size:
            f.write(chunk)
            written += len(chunk)
        f.write(row * ((size - written) // len(row)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    os.makedirs(out, exist_ok=True)
    for name, size in SIZES.items():
        path = os.path.join(out, name)
        if os.path.exists(path) and os.path.getsize(path) >= size:
            continue
        write(path, size, random.Random(name))
        print("wrote", path, os.path.getsize(path), "bytes")
    for name, (first, row, size) in SHAPES.items():
        path = os.path.join(out, name)
        if os.path.exists(path) and os.path.getsize(path) >= size - len(row):
            continue
        write_shape(path, first, row, size)
        print("wrote", path, os.path.getsize(path), "bytes")
    lf = os.path.join(out, "questions-100MB-lf.csv")
    if not os.path.exists(lf):
        with open(os.path.join(out, "questions-100MB.csv"), "rb") as f:
            data = f.read()
        with open(lf, "wb") as f:
            f.write(data.replace(b"\r\n", b"\n"))
        print("wrote", lf, os.path.getsize(lf), "bytes")


if __name__ == "__main__":
    main()
