/*
 * Parses the text form of FBX into a tree of FbxRecord. FAsciiLexer cuts the text into tokens
 * whose Text views point into the input, so the input must outlive the parse. The lexer skips
 * blanks and ';' comments and counts lines for error messages. FAsciiParser keeps one token of
 * lookahead in Current and descends recursively: a record is a name, optional comma-separated
 * values and an optional braced list of children, and each top-level record goes under Root. The
 * first error stops the parse with a message, and records finished before it stay in Root.
 */
#include "FbxRecord.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace fbxsdk::Private
{
	namespace
	{
		enum class ETokenKind
		{
			End,
			Name,
			String,
			Number,
			Word,
			ArrayCount,
			Comma,
			Open,
			Close
		};

		struct FToken
		{
			ETokenKind Kind = ETokenKind::End;
			std::string_view Text;
			int Line = 0;
		};

		// Bytes from 0x80 up count as word characters, so UTF-8 names stay one token. Signs, dots
		// and letters let a number such as -1.5e+3 lex as one word.
		bool IsWordChar(char Character)
		{
			const unsigned char Byte = static_cast<unsigned char>(Character);
			return std::isalnum(Byte) || Character == '_' || Character == '|' || Character == '-' || Character == '+'
				|| Character == '.' || Byte >= 0x80;
		}

		class FAsciiLexer
		{
		public:
			explicit FAsciiLexer(std::string_view InText)
				: Text(InText) {}

			/** False with OutError for a character that starts no token or an unterminated string. */
			bool Next(FToken& OutToken, std::string& OutError)
			{
				SkipBlanks();
				// The token's line is taken after the blanks, so it is the line the token starts
				// on.
				OutToken = FToken{ETokenKind::End, {}, Line};
				if (Offset >= Text.size())
				{
					return true;
				}
				const char Character = Text[Offset];
				if (Character == ',' || Character == '{' || Character == '}')
				{
					OutToken.Kind = Character == ',' ? ETokenKind::Comma : (Character == '{' ? ETokenKind::Open : ETokenKind::Close);
					OutToken.Text = Text.substr(Offset++, 1);
					return true;
				}
				if (Character == '"')
				{
					// No escapes are read: the string ends at the next quote. Newlines inside it
					// still advance the line count.
					const size_t Close = Text.find('"', Offset + 1);
					if (Close == std::string_view::npos)
					{
						OutError = "unterminated string on line " + std::to_string(Line);
						return false;
					}
					OutToken.Kind = ETokenKind::String;
					OutToken.Text = Text.substr(Offset + 1, Close - Offset - 1);
					for (char Inside : OutToken.Text)
					{
						Line += Inside == '\n' ? 1 : 0;
					}
					Offset = Close + 1;
					return true;
				}
				if (Character == '*')
				{
					// The '*' must be followed directly by digits: "*12" gives the count text
					// "12", and a bare "*" fails.
					const size_t Start = ++Offset;
					while (Offset < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Offset])))
					{
						++Offset;
					}
					OutToken.Kind = ETokenKind::ArrayCount;
					OutToken.Text = Text.substr(Start, Offset - Start);
					if (OutToken.Text.empty())
					{
						OutError = "array without a count on line " + std::to_string(Line);
						return false;
					}
					return true;
				}
				if (!IsWordChar(Character))
				{
					OutError = "unexpected character on line " + std::to_string(Line);
					return false;
				}
				const size_t Start = Offset;
				while (Offset < Text.size() && IsWordChar(Text[Offset]))
				{
					++Offset;
				}
				OutToken.Text = Text.substr(Start, Offset - Start);
				// A colon right after a word, with no space between them, makes the word a record
				// name; the colon is consumed.
				if (Offset < Text.size() && Text[Offset] == ':')
				{
					++Offset;
					OutToken.Kind = ETokenKind::Name;
					return true;
				}
				const char First = OutToken.Text[0];
				// The kind depends on the first character only, so "Y" is a Word and "-0.5" a
				// Number. ParseNumber later rejects a Number token that does not parse.
				OutToken.Kind = (std::isdigit(static_cast<unsigned char>(First)) || First == '-' || First == '+' || First == '.')
					? ETokenKind::Number
					: ETokenKind::Word;
				return true;
			}

		private:
			void SkipBlanks()
			{
				while (Offset < Text.size())
				{
					const char Character = Text[Offset];
					// A comment runs to the end of its line. The newline is left for the
					// whitespace branch below to count.
					if (Character == ';')
					{
						while (Offset < Text.size() && Text[Offset] != '\n')
						{
							++Offset;
						}
					}
					else if (std::isspace(static_cast<unsigned char>(Character)))
					{
						Line += Character == '\n' ? 1 : 0;
						++Offset;
					}
					else
					{
						return;
					}
				}
			}

			std::string_view Text;
			size_t Offset = 0;
			int Line = 1;
		};

		class FAsciiParser
		{
		public:
			explicit FAsciiParser(std::string_view Text)
				: Lexer(Text) {}

			bool ParseDocument(FbxRecord& Root, std::string& OutError)
			{
				if (!Advance(OutError))
				{
					return false;
				}
				while (Current.Kind != ETokenKind::End)
				{
					FbxRecord Record;
					if (!ParseRecord(Record, 0, OutError))
					{
						return false;
					}
					Root.Children.push_back(std::move(Record));
				}
				return true;
			}

		private:
			// Every Parse method expects Current at its first token and leaves it at the token
			// after what it read.
			bool Advance(std::string& OutError) { return Lexer.Next(Current, OutError); }

			bool Fail(std::string& OutError, const char* What)
			{
				OutError = std::string(What) + " on line " + std::to_string(Current.Line);
				return false;
			}

			static bool ParseNumber(std::string_view Text, FbxRecordProperty& Property)
			{
				const char* First = Text.data();
				const char* Last = Text.data() + Text.size();
				int64_t Integer = 0;
				// The whole text must be an integer for type 'L'. "+5", "2.5" and integers beyond
				// int64 fall through to strtod and become 'D', because from_chars takes no leading
				// '+' and reports values out of range.
				const auto IntResult = std::from_chars(First, Last, Integer);
				if (IntResult.ec == std::errc() && IntResult.ptr == Last)
				{
					Property.Type = 'L';
					Property.Int = Integer;
					// Both views are filled, so the value can be read as either an integer or a
					// real.
					Property.Real = static_cast<double>(Integer);
					return true;
				}
				// strtod accepts "1e+308", "inf" and "nan" forms that exporters write; it needs a terminated copy.
				const std::string Copy(Text);
				char* End = nullptr;
				const double Real = std::strtod(Copy.c_str(), &End);
				if (End != Copy.c_str() + Copy.size())
				{
					return false;
				}
				Property.Type = 'D';
				Property.Real = Real;
				Property.Int = RealToInt(Real);
				return true;
			}

			/** The body of "*N { a: v, v, ... }" after the count. */
			bool ParseArrayBody(uint64_t Count, FbxRecordProperty& Property, std::string& OutError)
			{
				if (Current.Kind != ETokenKind::Open)
				{
					return Fail(OutError, "array without a body");
				}
				if (!Advance(OutError))
				{
					return false;
				}
				std::vector<FbxRecordProperty> Values;
				// The name inside the braces (often "a:") is skipped whatever it is. A body
				// without a name must be empty.
				if (Current.Kind == ETokenKind::Name)
				{
					if (!Advance(OutError))
					{
						return false;
					}
					while (Current.Kind == ETokenKind::Number)
					{
						FbxRecordProperty Value;
						if (!ParseNumber(Current.Text, Value))
						{
							return Fail(OutError, "malformed number");
						}
						Values.push_back(Value);
						if (!Advance(OutError))
						{
							return false;
						}
						// A comma followed by a non-number also ends the loop, so a trailing comma
						// before the closing brace is accepted.
						if (Current.Kind != ETokenKind::Comma)
						{
							break;
						}
						if (!Advance(OutError))
						{
							return false;
						}
					}
				}
				if (Current.Kind != ETokenKind::Close)
				{
					return Fail(OutError, "malformed array");
				}
				// The declared count is checked only after all values are read, so "*3 { a: 1,2 }"
				// fails here.
				if (Values.size() != Count)
				{
					return Fail(OutError, "array holds a different number of values than its count");
				}
				bool bAllIntegers = true;
				for (const FbxRecordProperty& Value : Values)
				{
					bAllIntegers = bAllIntegers && Value.Type == 'L';
				}
				// One non-integer value makes the whole array real. Example: "*3 { a: 1,2.5,3 }"
				// becomes 'd' holding 1, 2.5 and 3, while "*2 { a: 4,5 }" becomes 'l'.
				Property.Type = bAllIntegers ? 'l' : 'd';
				for (const FbxRecordProperty& Value : Values)
				{
					if (bAllIntegers)
					{
						Property.Ints.push_back(Value.Int);
					}
					else
					{
						Property.Reals.push_back(Value.Real);
					}
				}
				return Advance(OutError);
			}

			bool ParseValue(FbxRecordProperty& Property, std::string& OutError)
			{
				switch (Current.Kind)
				{
				case ETokenKind::String:
				case ETokenKind::Word:
					// Quoted strings and bare words both become 'S' properties, and their text is
					// copied out of the input.
					Property.Type = 'S';
					Property.String.assign(Current.Text);
					return Advance(OutError);
				case ETokenKind::Number:
					if (!ParseNumber(Current.Text, Property))
					{
						return Fail(OutError, "malformed number");
					}
					return Advance(OutError);
				case ETokenKind::ArrayCount:
				{
					uint64_t Count = 0;
					// The lexer produced only digits for this token, so no sign handling is
					// needed.
					std::from_chars(Current.Text.data(), Current.Text.data() + Current.Text.size(), Count);
					return Advance(OutError) && ParseArrayBody(Count, Property, OutError);
				}
				default:
					return Fail(OutError, "missing value");
				}
			}

			bool ParseRecord(FbxRecord& Record, int Depth, std::string& OutError)
			{
				// The depth limit bounds the recursion on nested braces.
				if (Depth > FbxMaxRecordDepth)
				{
					return Fail(OutError, "records nest too deeply");
				}
				if (Current.Kind != ETokenKind::Name)
				{
					return Fail(OutError, "expected a record name");
				}
				Record.Name.assign(Current.Text);
				if (!Advance(OutError))
				{
					return false;
				}
				if (Current.Kind == ETokenKind::Comma)
				{
					// "Content: , ..." starts with an empty value (embedded media are written so).
					FbxRecordProperty Empty;
					Empty.Type = 'S';
					Record.Properties.push_back(std::move(Empty));
					if (!Advance(OutError))
					{
						return false;
					}
				}
				// Values run until a token that is not a comma. Example: Model: 1, "Model::Cube",
				// "Mesh" { ... } gives the properties 'L' 1, 'S' and 'S', then the children inside
				// the braces.
				const bool bHasValues = Current.Kind == ETokenKind::String || Current.Kind == ETokenKind::Word
					|| Current.Kind == ETokenKind::Number || Current.Kind == ETokenKind::ArrayCount;
				if (bHasValues)
				{
					for (;;)
					{
						FbxRecordProperty Property;
						if (!ParseValue(Property, OutError))
						{
							return false;
						}
						Record.Properties.push_back(std::move(Property));
						if (Current.Kind != ETokenKind::Comma)
						{
							break;
						}
						// A trailing comma before a brace or the next record leaves an empty value, as exporters write.
						if (!Advance(OutError))
						{
							return false;
						}
						if (Current.Kind == ETokenKind::Name || Current.Kind == ETokenKind::Open || Current.Kind == ETokenKind::Close
							|| Current.Kind == ETokenKind::End)
						{
							FbxRecordProperty Empty;
							Empty.Type = 'S';
							Record.Properties.push_back(std::move(Empty));
							break;
						}
					}
				}
				// A record without braces ends at its last value, or right after its name if it
				// has no values.
				if (Current.Kind != ETokenKind::Open)
				{
					return true;
				}
				if (!Advance(OutError))
				{
					return false;
				}
				while (Current.Kind != ETokenKind::Close)
				{
					// End of input before the closing brace is an error.
					if (Current.Kind == ETokenKind::End)
					{
						return Fail(OutError, "unclosed record");
					}
					FbxRecord Child;
					if (!ParseRecord(Child, Depth + 1, OutError))
					{
						return false;
					}
					Record.Children.push_back(std::move(Child));
				}
				return Advance(OutError);
			}

			FAsciiLexer Lexer;
			FToken Current;
		};
	}

	// Root receives the top-level records after any it already holds; it is not cleared first.
	bool ParseFbxAscii(std::string_view Contents, FbxRecord& Root, std::string& OutError)
	{
		FAsciiParser Parser(Contents);
		return Parser.ParseDocument(Root, OutError);
	}
}
