# Filled in by the text service: sets BOXEL_FONT_SOURCE to a generated source file.
set(BOXEL_FONT_SOURCE "")
