// The menus and screens of the toolkit that the key functions open. Those not built yet are
// placeholders (menu_screens.cpp) that leave a "stub" line in the trace; the vocabulary and
// clock menus are in menu_vocab.cpp, menu_review.cpp and menu_clock.cpp.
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
