// The settings and maintenance menus that the key functions open: the vocabulary and clock
// menus are in menu_vocab.cpp, menu_review.cpp and menu_clock.cpp, the feedback and output
// menus in menu_feedback.cpp and menu_output.cpp, the maintenance menu in menu_maint.cpp and
// the hidden menus of Shift and Ctrl in menu_debug.cpp.
#pragma once

namespace ui {

void DictionaryMenu();        // DIC-TIONARY-MENU
void FeedbackMenu();          // FEEDBACK-MENU
void ReviewVocabularyMenu();  // REVIEW-VOCAB-MENU
void AuditoryPromptsMenu();   // AUDITORY-PROMPT-MENU
void DynamicActivityMenu();   // DYNAMIC-ACTIVITY-MENU
void ClockMenu();             // CLOCK-MENU
void OutputMenu();            // OUTPUT-MENU
void MaintenanceMenu();       // MAINT-MENU
void SqpsMenu();              // MAINT-MENU with Shift and Ctrl: the SQP-mode menu
void DebuggingMenu();         // TRANSFER-MEMORY-MENU with Shift and Ctrl
// The expanded vocabulary search for a word, with its result menu (the review's scope).
void VocabSearchMenu(const char* word);

}  // namespace ui
