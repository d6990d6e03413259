/*
 * Wraps std::optional behind the engine's TOptional interface. Access through GetValue, operator*
 * or operator-> runs check and aborts when no value is set. Get and GetPtrOrNull are the
 * non-aborting ways to read. NullOpt is the tag for building an unset optional explicitly.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/AssertionMacros.h"
#include "Templates/UnrealTemplate.h"

#include <optional>

struct FNullOpt
{
	/* With only this explicit constructor, FNullOpt cannot be made implicitly from {} or 0. */
	explicit constexpr FNullOpt(int) {}
};
inline constexpr FNullOpt NullOpt{0};

/** A value that may be unset. */
template <typename OptionalType>
class TOptional
{
public:
	TOptional() = default;
	TOptional(FNullOpt) {}
	TOptional(const OptionalType& InValue)
		: Value(InValue) {}
	TOptional(OptionalType&& InValue)
		: Value(MoveTemp(InValue)) {}

	bool IsSet() const { return Value.has_value(); }
	explicit operator bool() const { return IsSet(); }
	const OptionalType& GetValue() const
	{
		/* Aborts through check when unset instead of reading an empty std::optional. */
		check(IsSet());
		return *Value;
	}
	OptionalType& GetValue()
	{
		check(IsSet());
		return *Value;
	}
	/* When unset, the returned reference is to DefaultValue itself, not a copy. */
	const OptionalType& Get(const OptionalType& DefaultValue) const { return IsSet() ? *Value : DefaultValue; }
	const OptionalType* GetPtrOrNull() const { return IsSet() ? &*Value : nullptr; }
	OptionalType* GetPtrOrNull() { return IsSet() ? &*Value : nullptr; }
	const OptionalType& operator*() const { return GetValue(); }
	OptionalType& operator*() { return GetValue(); }
	const OptionalType* operator->() const { return &GetValue(); }
	OptionalType* operator->() { return &GetValue(); }
	template <typename... ArgTypes>
	OptionalType& Emplace(ArgTypes&&... Args) { return Value.emplace(Forward<ArgTypes>(Args)...); }
	void Reset() { Value.reset(); }

	/* Uses std::optional's comparison: two unset values are equal, set and unset differ, and
	   otherwise the values are compared. */
	bool operator==(const TOptional& Other) const { return Value == Other.Value; }

private:
	std::optional<OptionalType> Value;
};
