// The vocabulary's menus the key functions open (menu_vocab.cpp, menu_review.cpp): the
// review menu, the dictionary, auditory prompts and dynamic activity menus, and the expanded
// vocabulary search.
#pragma once

namespace vocab {

void DictionaryMenu();        // DIC-TIONARY-MENU
void ReviewVocabularyMenu();  // REVIEW-VOCAB-MENU
void AuditoryPromptsMenu();   // AUDITORY-PROMPT-MENU
void DynamicActivityMenu();   // DYNAMIC-ACTIVITY-MENU
// The expanded vocabulary search for a word, with its result menu (the review's scope).
void VocabSearchMenu(const char* word);

}  // namespace vocab
