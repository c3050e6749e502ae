# Builds the default device image: the folder a fresh device root is filled from.
# Called with -DIMAGE=<folder>.
file(MAKE_DIRECTORY "${IMAGE}/Storage Card" "${IMAGE}/Storage Card/VOC" "${IMAGE}/Storage Card/System")
# The speech engine's dictionary "tts_us.dic" is written by gen_tts_dict (tools/CMakeLists.txt).
