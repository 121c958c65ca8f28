#pragma once
// Quest information for the game's interface: descriptions, pictures, the
// hirer, whether a quest is a main quest, and a marker per map. It lives in
// its own file (root "QuestInfoResource") beside the quests file.
//
// PvQuestInfoManager owns one PvQuestInfo per quest name, kept in byte-wise
// name order; infos handed to it are copied. Both keep their entries in the
// kernel's memory. Refusals are logged at level 18
// and answered with false. A load that had to skip an info answers false and
// LoadedWithErrors() tells it; the infos that did load stay. Saving writes a
// temporary file beside the target and replaces the target only when
// everything was written.

#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <map>
#include <vector>

class XmlDocument;
class XmlNode;

enum AuxInfoKind
{
    AUX_COORDINATE = 0,
    AUX_TARGET_OBJECT = 1,
    AUX_MAP_ONLY = 2,
    AUX_NONE = 3,
};

namespace QuestInfo {

// The marker of a quest on one map.
class AuxLevelInfo
{
public:
    AuxLevelInfo() {}

    void Reset();
    void SetCoordinate(const CStr& name, const CVector& v);
    void SetCoordinate(const CVector* v);
    void SetTargetObjName(const CStr& name, const CStr& target);
    void SetTargetObjName(const CStr& target);
    void SetMapOnly(const CStr& name);

    const CStr& GetName() const { return m_name; }
    const CVector* GetCoordinate() const
    {
        return m_kind == AUX_COORDINATE && m_hasCoordinate ? &m_coordinate : nullptr;
    }
    CStr GetTargetObjName() const { return m_kind == AUX_TARGET_OBJECT ? m_targetObjName : CStr(); }
    AuxInfoKind GetKind() const { return m_kind; }
    bool operator==(const AuxLevelInfo& other) const;
    bool operator!=(const AuxLevelInfo& other) const { return !(*this == other); }

    bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const;

private:
    CStr m_name;
    // The entry's own copy of the point; valid while m_hasCoordinate.
    bool m_hasCoordinate = false;
    CVector m_coordinate{0, 0, 0};
    CStr m_targetObjName;
    AuxInfoKind m_kind = AUX_NONE;
};

}  // namespace QuestInfo

class PvQuestInfo
{
public:
    KERNEL_ALLOCATED

    PvQuestInfo() {}
    PvQuestInfo(const PvQuestInfo& other) { *this = other; }
    PvQuestInfo& operator=(const PvQuestInfo& other);
    bool operator==(const PvQuestInfo& other) const;
    bool operator!=(const PvQuestInfo& other) const { return !(*this == other); }

    const CStr& GetQuestName() const { return m_questName; }
    const CStr& GetBriefDiz() const { return m_briefDiz; }
    const CStr& GetFullDiz() const { return m_fullDiz; }
    const CStr& GetLiteraryDiz() const { return m_literaryDiz; }
    const CStr& GetSmallImage() const { return m_smallImage; }
    const CStr& GetLargeImage() const { return m_largeImage; }
    const CStr& GetHirerName() const { return m_hirerName; }
    bool IsMainQuest() const { return m_isMainQuest; }
    bool IsEnabled() const { return m_enabled; }
    void SetBriefDiz(const CStr& t) { m_briefDiz = t; }
    void SetFullDiz(const CStr& t) { m_fullDiz = t; }
    void SetLiteraryDiz(const CStr& t) { m_literaryDiz = t; }
    void SetSmallImage(const CStr& t) { m_smallImage = t; }
    void SetLargeImage(const CStr& t) { m_largeImage = t; }
    void SetHirerName(const CStr& t) { m_hirerName = t; }
    void SetMainQuest(bool on) { m_isMainQuest = on; }
    void SetEnabled(bool on) { m_enabled = on; }

    std::vector<CStr> GetMapNames() const;
    bool HasMap(const CStr& map) const { return m_maps.count(map) != 0; }
    AuxInfoKind GetMapInfoKind(const CStr& map) const;
    const CVector* GetMapCoordinate(const CStr& map) const;
    CStr GetMapTargetObjName(const CStr& map) const;
    void AddMapWithCoordinate(const CStr& map, const CVector* v);
    void AddMapWithTarget(const CStr& map, const CStr& target);
    void AddMap(const CStr& map);
    void SetMapCoordinate(const CStr& map, const CVector* v);
    void SetMapTargetObjName(const CStr& map, const CStr& target);
    bool RemoveMap(const CStr& map);

    bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const;

private:
    friend class PvQuestInfoManager;

    CStr m_questName;
    CStr m_briefDiz;
    CStr m_fullDiz;
    CStr m_literaryDiz;
    CStr m_smallImage;
    CStr m_largeImage;
    CStr m_hirerName;
    std::map<CStr, QuestInfo::AuxLevelInfo, std::less<CStr>,
             KernelAllocator<std::pair<const CStr, QuestInfo::AuxLevelInfo>>>
        m_maps;
    bool m_isMainQuest = false;
    bool m_enabled = true;
};

class PvQuestInfoManager
{
public:
    PvQuestInfoManager() {}
    ~PvQuestInfoManager() { Clear(); }
    PvQuestInfoManager(const PvQuestInfoManager&) = delete;
    PvQuestInfoManager& operator=(const PvQuestInfoManager&) = delete;

    void Clear();
    bool LoadFromFile(const CStr& fileName);
    bool SaveToXml(const CStr& fileName);
    bool AddQuestInfo(const PvQuestInfo& info, const CStr& questName);
    bool RemoveQuestInfo(const CStr& questName);
    PvQuestInfo* FindQuestInfo(const CStr& questName);
    PvQuestInfo* FindQuestInfoByQuestId(int questId);
    const CStr& GetFileName() const { return m_fileName; }
    // The file this data now stands for: a load sets it, and so does the
    // page after a save under another name.
    void SetFileName(const CStr& name) { m_fileName = name; }
    typedef std::map<CStr, PvQuestInfo*, std::less<CStr>, KernelAllocator<std::pair<const CStr, PvQuestInfo*>>>
        InfoMap;
    const InfoMap& GetInfos() const { return m_infos; }
    bool LoadedWithErrors() const { return m_loadErrors; }

private:
    InfoMap m_infos;
    CStr m_fileName;
    bool m_loadErrors = false;
};
