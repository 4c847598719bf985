#!/usr/bin/env python3
"""Writes the seeds of memo_lifetime_fuzz: the byte programs of the cases
that once crashed the engine (see memo_lifetime_fuzz.cpp for the code: a
memo byte, then three bytes a statement: operation, operand a, operand b).

Operations used here: 0 make (slot a % 5, owner object a // 5, class b),
1 free, 2 parent, 3 clear, 4 an item of Objects, 7 ShowBand, 10 save to a
stream, 11 load from it, 13 a memo's text, 0x40 on row 1 + b % 4 only.
Objects: 1 Page1, 2 ReportTitle1, 3 MasterData1, 6 Memo2, 10 slot v0, 15 nil.
"""
import os

TITLE, BAND, BAND2 = 0, 1, 2
ON_ROW = 0x40

SEEDS = {
    # A memo the script made under the band, freed on the second row.
    "made_memo_freed_on_row_2": [BAND, ON_ROW | 0, 15, 0, ON_ROW | 1, 10, 1],
    # A memo the script made on row 1 whose own expression, given on row 2,
    # frees it (Self).
    "made_memo_frees_itself": [BAND, ON_ROW | 0, 15, 0, ON_ROW | 13, 10, 1],
    # A band the script made holds the title's Memo2 and is freed.
    "made_band_holding_memo2_freed": [TITLE, 0, 5, 1, 2, 6, 10, 1, 10, 0],
    # A band made with no parent holds Memo2 and is cleared.
    "band_without_parent_cleared": [TITLE, 0, 75, 1, 2, 6, 10, 3, 10, 0],
    # Page1 moved under a page the script made, which is freed.
    "page1_under_made_page_freed": [TITLE, 0, 75, 2, 2, 1, 10, 1, 10, 0],
    # A page moved under its own band.
    "page1_under_its_band": [TITLE, 2, 1, 3],
    # The band shown from its own memo.
    "band_shows_itself": [BAND, 7, 3, 0],
    # The band saved to a stream and loaded into the title.
    "band_streamed_into_title": [BAND2, 10, 3, 0, 11, 2, 0],
    # A child of the band taken from Objects and freed.
    "child_from_objects_freed": [BAND, 4, 3, 0, 0x20 | 1, 10, 0],
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "memo_lifetime_fuzz")
os.makedirs(folder, exist_ok=True)
for name, program in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(program))
