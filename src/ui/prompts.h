// Prompt ids the program uses by name: PROMPT_ followed by the gist of the English text.
// Every id listed here has a text in all five columns of the screen-text table
// (data/prompts.txt); the unit tests check it through NamedPromptIds. Add a name here, and
// its texts to the data, when code starts to use a prompt.
#pragma once

// X(name, id)
#define TOLVERN_PROMPT_IDS(X)                              \
    X(PROMPT_SELECT_KEY_FOR_PROMPT, 1)                     \
    X(PROMPT_LESS_THAN, 61)                                \
    X(PROMPT_GREATER_THAN, 63)                             \
    X(PROMPT_BATTERY_TOO_LOW, 102)                         \
    X(PROMPT_BATTERIES_TOO_LOW_TO_SAVE, 103)               \
    X(PROMPT_BATTERIES_DEAD, 104)                          \
    X(PROMPT_PLUG_IN_CHARGER_TO_SAVE, 112)                 \
    X(PROMPT_SAVING_CHANGES, 133)                          \
    X(PROMPT_SYSTEM_LOCKED, 137)                           \
    X(PROMPT_MAXIMUM_TEXT_LENGTH, 199)                     \
    X(PROMPT_PLEASE_WAIT, 246)                             \
    X(PROMPT_DATABASE_CORRUPT, 263)                        \
    X(PROMPT_SPACE_KEY, 424)                               \
    X(PROMPT_RETURN_LABEL, 425)                            \
    X(PROMPT_ENTER_KEY, 428)                               \
    X(PROMPT_SENDING_PAUSED_XOFF, 559)                     \
    X(PROMPT_RECEIVER_NOT_ACCEPTING, 561)                  \
    X(PROMPT_BUSY_SENDING_DATA, 563)                       \
    X(PROMPT_REPLACE_HIGHLIGHTED_TEXT, 631)                \
    X(PROMPT_FIND_AND_REPLACE_MENU, 632)                   \
    X(PROMPT_SPELL_TEXT_TO_FIND, 633)                      \
    X(PROMPT_NOT_ENOUGH_ROOM_TO_PASTE, 634)                \
    X(PROMPT_SPELL_REPLACEMENT_TEXT, 635)                  \
    X(PROMPT_TEXT_NOT_FOUND, 636)                          \
    X(PROMPT_TEXT_REPLACED, 637)                           \
    X(PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM, 648)              \
    X(PROMPT_NOT_ENOUGH_TOTAL_MEMORY, 658)                 \
    X(PROMPT_ARROW_UP, 706)                                \
    X(PROMPT_ARROW_DOWN, 707)                              \
    X(PROMPT_ARROWS_BACK, 708)                             \
    X(PROMPT_ARROWS_ON, 709)                               \
    X(PROMPT_DV_INDICATOR, 864)                            \
    X(PROMPT_NO, 881)                                      \
    X(PROMPT_OFF, 882)                                     \
    X(PROMPT_ON, 883)                                      \
    X(PROMPT_OK, 944)                                      \
    X(PROMPT_CANCEL, 945)                                  \
    X(PROMPT_MORE_ITEMS, 968)                              \
    X(PROMPT_YES, 991)                                     \
    X(PROMPT_PREVIOUS_ITEMS, 1036)                         \
    X(PROMPT_SELECT_KEY_COLOR, 1049)                       \
    X(PROMPT_ENTER_LOCK_PASSWORD, 1093)                    \
    X(PROMPT_WRONG_PASSWORD, 1103)                         \
    X(PROMPT_COLOR_COVERAGE, 1122)                         \
    X(PROMPT_ADVANCED_COLORS, 1123)                        \
    X(PROMPT_FILL, 1124)                                   \
    X(PROMPT_OUTLINE, 1125)                                \
    X(PROMPT_SAVE_NEW_CUSTOM_COLOR, 1129)                  \
    X(PROMPT_CUSTOM_COLOR_N, 1130)                         \
    X(PROMPT_WORKSPACE_PREVIEW, 1132)                      \
    X(PROMPT_MARKED_TEXT_PREVIEW, 1133)                    \
    X(PROMPT_NOTEBOOK_PREVIEW, 1134)                       \
    X(PROMPT_WORD_PREDICTION_PREVIEW, 1135)                \
    X(PROMPT_TEXT_BACKGROUND, 1136)                        \
    X(PROMPT_SELECT_TEXT_COLOR, 1137)                      \
    X(PROMPT_SELECT_BACKGROUND_COLOR, 1138)                \
    X(PROMPT_CHOOSE_CUSTOM_COLOR_KEY, 1139)                \
    X(PROMPT_BACKGROUND_COLOR, 1029)                       \
    X(PROMPT_TEXT_COLOR, 1030)                             \
    X(PROMPT_PERCENT_COMPLETE, 1199)                       \
    X(PROMPT_EDIT_MENU, 1467)                              \
    X(PROMPT_CHARACTER_MODE, 1468)                         \
    X(PROMPT_WORD_MODE, 1469)                              \
    X(PROMPT_SENTENCE_MODE, 1470)                          \
    X(PROMPT_OCCURRENCES_REPLACED, 1471)                   \
    X(PROMPT_CAPS_LOCK, 1474)                              \
    X(PROMPT_OUTPUT, 1475)                                 \
    X(PROMPT_CTRL, 1476)                                   \
    X(PROMPT_SPEECH, 1477)                                 \
    X(PROMPT_ERROR_VERSION, 1702)                          \
    X(PROMPT_ERROR_FILE, 1703)                             \
    X(PROMPT_ERROR_LINE, 1704)                             \
    X(PROMPT_ERROR_EXPRESSION, 1705)                       \
    X(PROMPT_ERROR_TOOLS_OR_OFF, 1706)                     \
    X(PROMPT_ERROR_TITLE, 1708)                            \
    X(PROMPT_ERROR_CALL_SERVICE, 1709)                     \
    X(PROMPT_ERROR_KEEP_RUNNING, 1710)                     \
    X(PROMPT_ROW_COL, 2476)                                \
    X(PROMPT_DELETED_DEVICE, 2477)                         \
    X(PROMPT_DELETED_FUNCTION, 2478)                       \
    X(PROMPT_VOICE_TO_MODIFY, 2840)                        \
    X(PROMPT_MAIN_VOICE, 2841)                             \
    X(PROMPT_PROMPT_VOICE, 2842)                           \
    X(PROMPT_VOICE, 2843)                                  \
    X(PROMPT_VOLUME, 2844)                                 \
    X(PROMPT_AVERAGE_PITCH, 2845)                          \
    X(PROMPT_SPEECH_RATE, 2846)                            \
    X(PROMPT_PITCH_RANGE, 2847)                            \
    X(PROMPT_TEST_SPEECH, 2848)                            \
    X(PROMPT_VOICE_SAMPLE, 2849)                           \
    X(PROMPT_SYNTHESIZER, 2850)                            \
    X(PROMPT_SYNTH_BUILTIN, 2851)                          \
    X(PROMPT_SYNTH_REALSPEAK, 2852)                        \
    X(PROMPT_SYNTH_ACAPELA, 2853)                          \
    X(PROMPT_ENTER_VOICE_DEFINITION, 2854)                 \
    X(PROMPT_INVALID_VOICE_DEFINITION, 2855)               \
    X(PROMPT_CANNOT_SAVE_VOICE_DEFINITION, 2856)           \
    X(PROMPT_NO_ACAPELA_VOICES, 2857)                      \
    X(PROMPT_NO_VOICES_AVAILABLE, 2820)                    \
    X(PROMPT_VOICE_SWITCH_FAILED, 2821)

namespace ui {

// Turns one row of the list into a constant: X(PROMPT_OK, 944) becomes "inline constexpr int
// PROMPT_OK = 944;". Being constexpr, the name can stand in tables built at compile time, such as
// menu items, as well as index the text table; being inline, it may be defined in every source
// file that includes the header. A name listed twice stops the build as a redefinition, but two
// names with the same id compile without complaint, and the id then stands twice in
// NamedPromptIds.
#define TOLVERN_PROMPT_CONSTANT(name, id) inline constexpr int name = id;
// Takes no semicolon, since each expanded row brings its own. The same list is expanded again
// below with a comma after each id, so a row added once reaches both the constants and the array
// and the two can't drift apart. Each row of the list but the last must end in a backslash: a row
// put after the present last one needs a backslash added to that one first. A // comment inside
// the list would swallow the rows after it, because the lines are joined before comments are
// removed. The ids aren't in ascending order (1029 follows 1139), so a search of the array can't
// rely on sorting.
TOLVERN_PROMPT_IDS(TOLVERN_PROMPT_CONSTANT)
#undef TOLVERN_PROMPT_CONSTANT

// Every id above, in the order listed.
inline constexpr int NamedPromptIds[] = {
#define TOLVERN_PROMPT_ENTRY(name, id) id,
    TOLVERN_PROMPT_IDS(TOLVERN_PROMPT_ENTRY)
#undef TOLVERN_PROMPT_ENTRY
};

}  // namespace ui
