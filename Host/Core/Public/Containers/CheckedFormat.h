/*
 * Checks printf-style format strings against the types of their arguments during compilation.
 * GetFormatArgKind maps each argument type to the kind a conversion reads; TCheckedFormat's
 * consteval constructor gathers those kinds and passes them with the literal to ValidateFormat.
 * ValidateFormat walks the conversions, consuming one kind per '*' width, '*' precision and
 * conversion letter. A mismatch reaches one of the non-constexpr FormatError functions, which
 * cannot run in a constant evaluation, so the call fails to compile.
 */
#pragma once

#include "CoreTypes.h"

#include <cstddef>
#include <type_traits>

namespace UE::Core::Private
{
	/** What a printf conversion expects of its argument. */
	enum class EFormatArgKind : uint8
	{
		Int32,
		Int64,
		Double,
		WideString,
		AnsiString,
		Pointer,
		Unsupported,
	};

	// Pointers are tested before integers so character pointers become strings, and decay_t lets
	// character arrays count as pointers. bool, char and enums count as integers, split at 4 bytes
	// into Int32 and Int64.
	template <typename T>
	consteval EFormatArgKind GetFormatArgKind()
	{
		using U = std::remove_cvref_t<T>;
		if constexpr (std::is_same_v<std::decay_t<T>, const TCHAR*> || std::is_same_v<std::decay_t<T>, TCHAR*>)
		{
			return EFormatArgKind::WideString;
		}
		else if constexpr (std::is_same_v<std::decay_t<T>, const ANSICHAR*> || std::is_same_v<std::decay_t<T>, ANSICHAR*>)
		{
			return EFormatArgKind::AnsiString;
		}
		else if constexpr (std::is_pointer_v<std::decay_t<T>> || std::is_null_pointer_v<U>)
		{
			return EFormatArgKind::Pointer;
		}
		else if constexpr (std::is_enum_v<U>)
		{
			return sizeof(U) <= 4 ? EFormatArgKind::Int32 : EFormatArgKind::Int64;
		}
		else if constexpr (std::is_integral_v<U>)
		{
			return sizeof(U) <= 4 ? EFormatArgKind::Int32 : EFormatArgKind::Int64;
		}
		else if constexpr (std::is_floating_point_v<U>)
		{
			return EFormatArgKind::Double;
		}
		else
		{
			return EFormatArgKind::Unsupported;
		}
	}

	// Not constexpr: reaching one of these in a constant evaluation is the compile error.
	void FormatError_ArgumentDoesNotMatchConversion();
	void FormatError_TooFewArguments();
	void FormatError_TooManyArguments();
	void FormatError_BadConversion();

	consteval bool IsFlag(TCHAR Char)
	{
		return Char == u'-' || Char == u'+' || Char == u' ' || Char == u'#' || Char == u'0';
	}

	consteval bool IsDigitChar(TCHAR Char)
	{
		return Char >= u'0' && Char <= u'9';
	}

	/** Checks a format string against its argument kinds at compile time. */
	consteval void ValidateFormat(const TCHAR* Format, const EFormatArgKind* Kinds, std::size_t NumKinds)
	{
		// Next indexes Kinds; every branch that consumes an argument goes through Take.
		std::size_t Next = 0;
		// Counts the argument as used; running out of arguments is reported before a type
		// mismatch.
		auto Take = [&](bool bOk) {
			if (Next >= NumKinds)
			{
				FormatError_TooFewArguments();
			}
			if (!bOk)
			{
				FormatError_ArgumentDoesNotMatchConversion();
			}
			++Next;
		};
		for (const TCHAR* Cursor = Format; *Cursor; ++Cursor)
		{
			if (*Cursor != u'%')
			{
				continue;
			}
			++Cursor;
			// '%%' prints a percent sign and takes no argument.
			if (*Cursor == u'%')
			{
				continue;
			}
			while (IsFlag(*Cursor))
			{
				++Cursor;
			}
			// A '*' width reads its own int argument ahead of the value it applies to.
			if (*Cursor == u'*')
			{
				Take(Next < NumKinds && Kinds[Next] == EFormatArgKind::Int32);
				++Cursor;
			}
			while (IsDigitChar(*Cursor))
			{
				++Cursor;
			}
			if (*Cursor == u'.')
			{
				++Cursor;
				if (*Cursor == u'*')
				{
					Take(Next < NumKinds && Kinds[Next] == EFormatArgKind::Int32);
					++Cursor;
				}
				while (IsDigitChar(*Cursor))
				{
					++Cursor;
				}
			}
			int LongCount = 0;
			bool bShort = false;
			bool bSizeT = false;
			// Length modifiers are only noted: any 'l', 'z' or 'j' lets integer conversions take a
			// 64-bit argument, and 'h' switches %s to narrow strings.
			while (*Cursor == u'l' || *Cursor == u'h' || *Cursor == u'z' || *Cursor == u'j')
			{
				LongCount += *Cursor == u'l' ? 1 : 0;
				bShort |= *Cursor == u'h';
				bSizeT |= *Cursor == u'z' || *Cursor == u'j';
				++Cursor;
			}
			const EFormatArgKind Kind = Next < NumKinds ? Kinds[Next] : EFormatArgKind::Unsupported;
			switch (*Cursor)
			{
			case u'd':
			case u'i':
			case u'u':
			case u'x':
			case u'X':
			case u'o':
			case u'c':
				// Without a long modifier only 32-bit integers pass, so %d with an int64 fails
				// while %lld accepts either width.
				Take((LongCount >= 1 || bSizeT) ? (Kind == EFormatArgKind::Int64 || Kind == EFormatArgKind::Int32) : Kind == EFormatArgKind::Int32);
				break;
			case u'f':
			case u'F':
			case u'e':
			case u'E':
			case u'g':
			case u'G':
			case u'a':
			case u'A':
				Take(Kind == EFormatArgKind::Double);
				break;
			case u's':
			case u'S':
				Take(bShort ? Kind == EFormatArgKind::AnsiString : Kind == EFormatArgKind::WideString);
				break;
			case u'p':
				Take(Kind == EFormatArgKind::Pointer);
				break;
			// Any other letter, including the terminator right after a trailing '%', is a bad
			// conversion.
			default:
				FormatError_BadConversion();
			}
		}
		// Arguments left over after the last conversion are an error too.
		if (Next != NumKinds)
		{
			FormatError_TooManyArguments();
		}
	}

	template <typename... ArgTypes>
	struct TCheckedFormat
	{
		// consteval: a format that is not a constant expression cannot build this type at all.
		template <std::size_t N>
		consteval TCheckedFormat(const TCHAR (&InFormat)[N])
			: Format(InFormat)
		{
			// The extra Unsupported entry keeps the array non-empty when there are no arguments;
			// NumKinds leaves it out.
			constexpr EFormatArgKind Kinds[] = {GetFormatArgKind<ArgTypes>()..., EFormatArgKind::Unsupported};
			ValidateFormat(InFormat, Kinds, sizeof...(ArgTypes));
		}

		const TCHAR* Format;
	};
}

/** A format string checked against the argument types of the call it is passed to. */
template <typename... ArgTypes>
using TCheckedFormatString = UE::Core::Private::TCheckedFormat<std::type_identity_t<ArgTypes>...>;
