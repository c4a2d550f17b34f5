; The 2D pitboard's glyphs: one row of 19 cells, the characters of the
; overlay's "fontstring" in order (tools/fontgen --strip).
sprite = pitboard_digits.tga
num_x_slots = 19
num_y_slots = 1
