/*
 * Engine helpers for moving, forwarding, swapping and exchanging values, plus a base that forbids
 * copies and a guard that restores a variable when its scope ends.
 */
#pragma once

#include "CoreTypes.h"

#include <type_traits>
#include <utility>

template <typename T>
FORCEINLINE constexpr std::remove_reference_t<T>&& MoveTemp(T&& Value)
{
	/* A const source would bind to the copy constructor, so the assert turns a silent copy into a
	   compile error. */
	static_assert(!std::is_const_v<std::remove_reference_t<T>>, "MoveTemp of a const object copies it");
	return static_cast<std::remove_reference_t<T>&&>(Value);
}

template <typename T>
FORCEINLINE constexpr T&& Forward(std::remove_reference_t<T>& Value)
{
	return static_cast<T&&>(Value);
}

template <typename T>
FORCEINLINE constexpr T&& Forward(std::remove_reference_t<T>&& Value)
{
	return static_cast<T&&>(Value);
}

template <typename T>
FORCEINLINE void Swap(T& A, T& B)
{
	/* Needs T to be move-constructible and move-assignable; no copy is made. */
	T Temp = MoveTemp(A);
	A = MoveTemp(B);
	B = MoveTemp(Temp);
}

template <typename T, typename U = T>
FORCEINLINE T Exchange(T& Value, U&& NewValue)
{
	T Old = MoveTemp(Value);
	Value = Forward<U>(NewValue);
	return Old;
}

template <typename T>
constexpr const T& AsConst(T& Value)
{
	return Value;
}

/** Base for types that must not be copied. */
class FNoncopyable
{
protected:
	FNoncopyable() = default;
	~FNoncopyable() = default;

private:
	FNoncopyable(const FNoncopyable&) = delete;
	FNoncopyable& operator=(const FNoncopyable&) = delete;
};

/** Sets a value for the lifetime of the guard and restores the old one on exit. */
template <typename T>
class TGuardValue : private FNoncopyable
{
public:
	/* OldValue is copied before the assignment. For a Flag of false and a NewValue of true, the
	   guard sets true and its destructor writes false back. Because the guard is noncopyable, only
	   one guard restores the value. */
	TGuardValue(T& InReference, const T& NewValue)
		: Reference(InReference), OldValue(InReference)
	{
		Reference = NewValue;
	}
	~TGuardValue() { Reference = OldValue; }

private:
	T& Reference;
	T OldValue;
};
