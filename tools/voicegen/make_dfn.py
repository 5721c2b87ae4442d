#!/usr/bin/env python3
"""Writes data/brevo/portug.dfn: the diphones of the br4 voice, from the phoneme classes below.

Run it after changing the phoneme set (data/brevo/phonemes.md) and commit the result.
"""
import sys

VOWELS = "a a2 eh e i oh o u u2 an en in on un".split()
GLIDES = "y w".split()
ONSETS = "p b t d k g f v s z x j m n nh l lh r rr tj dj".split()
CODAS = "r2 s2".split()
PAUSE = "_"
SYLLABIC = VOWELS + GLIDES
EVERY = [PAUSE] + SYLLABIC + ONSETS + CODAS

pairs = set()
def add(firsts, seconds):
    for a in firsts:
        for b in seconds:
            pairs.add((a, b))

add([PAUSE], SYLLABIC + ONSETS)          # word starts
add(SYLLABIC + ONSETS + CODAS, [PAUSE])  # word ends (consonants too: spelled letters, loans)
add(SYLLABIC, SYLLABIC)                  # hiatus and diphthongs, also across words
add(SYLLABIC, ONSETS + CODAS)            # a vowel before a consonant
add(ONSETS, SYLLABIC)                    # a consonant before a vowel or glide (quatro: k w a)
add(CODAS, EVERY)                        # a coda before anything, across words too
add("p b t d k g f v".split(), ["l", "r"])   # clusters: pr, bl, tr, cl, fl, vr...
add(["k", "p", "b"], ["s"])              # taxi (k s), psicologia, absurdo
add(["s", "z", "r"], ONSETS)             # codas written plainly: pasta, mesmo, porta
add(ONSETS, ["y"])                       # the engine's bridge "y 50" after any consonant

order = {name: i for i, name in enumerate(EVERY)}
out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], "w")
out.write("; Diphones of the br4 voice (Brazilian Portuguese), one pair of phonemes a line.\n")
out.write("; Written by tools/voicegen/make_dfn.py; the phonemes are in phonemes.md.\n")
for a, b in sorted(pairs, key=lambda p: (order[p[0]], order[p[1]])):
    out.write(f"{a} {b}\n")
