/*
 * Prepares a user's command for the end of a pass. SplitCommandWords cuts the text into words
 * first, and AfterPassArguments then fills in the times word by word, so an inserted time can
 * never split a word or be read as a quote.
 */
#include "export/after_pass.h"

#include "decoding/reception_time.h"

namespace vormak {

std::optional<std::vector<std::string>> SplitCommandWords(std::string_view text, std::string& why) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      // The flag, not the word's length, decides: '' and "" are words too, though empty.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) {
        why = "a ' is not closed";
        return std::nullopt;
      }
      word.append(text.substr(i + 1, close - i - 1));
      // Onto the closing quote; the loop steps past it, so text right after it joins the same
      // word: a'b c'd is "ab cd".
      i = close;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // Before any other character the backslash stays, so "\n" keeps both characters.
        if (text[j] == '\\' && j + 1 < text.size() &&
            std::string_view("\"\\$`").find(text[j + 1]) != std::string_view::npos) {
          ++j;
        }
        word += text[j];
      }
      if (j >= text.size()) {
        why = "a \" is not closed";
        return std::nullopt;
      }
      i = j;
    } else if (c == '\\') {
      // A backslash at the very end is dropped.
      if (i + 1 < text.size()) word += text[++i];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  if (words.empty()) {
    why = "no command";
    return std::nullopt;
  }
  return words;
}

std::string CompactUtc(std::int64_t seconds) {
  const std::string text = FormatUnixSecondsUtc(seconds);  // YYYY-MM-DD HH:MM:SS
  std::string compact;
  for (const char c : text) {
    if (c == ' ') {
      compact += '-';
    } else if (c != '-' && c != ':') {
      compact += c;
    }
  }
  return compact;
}

std::vector<std::string> AfterPassArguments(const std::vector<std::string>& words,
                                            std::int64_t start, std::int64_t end) {
  const std::string startText = CompactUtc(start), endText = CompactUtc(end);
  std::vector<std::string> arguments;
  for (const std::string& word : words) {
    std::string out;
    for (std::size_t i = 0; i < word.size();) {
      // compare stops at the word's end, so a cut-off "{sta" is copied as it is.
      if (word.compare(i, 7, "{start}") == 0) {
        out += startText;
        i += 7;
      } else if (word.compare(i, 5, "{end}") == 0) {
        out += endText;
        i += 5;
      } else {
        out += word[i++];
      }
    }
    arguments.push_back(std::move(out));
  }
  return arguments;
}

}  // namespace vormak
