# Builds the default device image: the folder a fresh device root is filled from.
# Called with -DIMAGE=<folder>.
file(MAKE_DIRECTORY "${IMAGE}/Storage Card" "${IMAGE}/Storage Card/VOC" "${IMAGE}/Storage Card/System")
# The speech engine's dictionary is not generated yet; start-up only needs the file to exist.
if(NOT EXISTS "${IMAGE}/Storage Card/tts_us.dic")
  file(WRITE "${IMAGE}/Storage Card/tts_us.dic" "")
endif()
