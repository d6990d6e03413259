#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Alembic::Ogawa
{
	// The open file. Reads are positional (no shared cursor), so any number of threads may read at once.
	class IStreams
	{
	public:
		explicit IStreams(const std::string& iFileName);
		~IStreams();
		IStreams(const IStreams&) = delete;
		IStreams& operator=(const IStreams&) = delete;

		bool isOpen() const { return m_fd >= 0; }
		std::uint64_t getSize() const { return m_size; }
		const std::string& getFileName() const { return m_fileName; }

		// Throws Util::Exception when the range leaves the file or the read comes up short.
		void read(std::uint64_t iOffset, std::uint64_t iSize, void* oData) const;
		std::uint64_t readU64(std::uint64_t iOffset) const;

	private:
		std::string m_fileName;
		int m_fd = -1;
		std::uint64_t m_size = 0;
	};

	using IStreamsPtr = std::shared_ptr<IStreams>;
} // namespace Alembic::Ogawa
