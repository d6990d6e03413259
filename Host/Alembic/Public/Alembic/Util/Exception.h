/*
 * An std::exception that owns its message text; what() returns that text, which is empty when the
 * exception is default-built. ABC_THROW streams its argument into an ostringstream first, so
 * numbers and strings can be chained with << into one message before the throw.
 */
#pragma once

#include "Alembic/Util/Export.h"

#include <exception>
#include <sstream>
#include <string>

namespace Alembic::Util
{
	class ALEMBIC_API Exception : public std::exception
	{
	public:
		Exception() noexcept = default;
		explicit Exception(std::string iMessage) noexcept
			: m_what(std::move(iMessage)) {}
		~Exception() noexcept override;

		const char* what() const noexcept override { return m_what.c_str(); }

	private:
		std::string m_what;
	};
} // namespace Alembic::Util

// Stream-style message, as the library's macro: ABC_THROW("bad size " << n).
#define ABC_THROW(TEXT) \
	do \
	{ \
		std::ostringstream abcThrowStream; \
		abcThrowStream << TEXT; \
		throw ::Alembic::Util::Exception(abcThrowStream.str()); \
	} while (0)
