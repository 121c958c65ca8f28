// The quest page's right-hand column: the selected quest's parameters and its
// optional information shown in the controls and read back from them, and
// the list buttons of the column.
#include "DlgQuests.h"

#include "Server/StringList.h"

namespace {

// Items carry their value as item data; no selection reads as -1.
int SelectedData(CComboBox& combo)
{
    return GetSelectedComboItemData(&combo);
}

void ShowValue(CComboBox& combo, int value)
{
    SelectComboItemByData(&combo, value);
}

// Adds to what the box already holds, so the box must be emptied first, as ClearControls does.
void AppendItems(CComboBox& combo, const std::vector<CStr>& names)
{
    for (const CStr& name : names)
        combo.AddString(name.c_str());
}

bool Contains(const std::vector<CStr>& names, const CStr& name)
{
    for (const CStr& n : names)
        if (n == name)
            return true;
    return false;
}

// Reads the chosen list entry, not the text in the edit part. The result is empty when nothing is
// selected, even if a name has been typed.
CStr SelectedItemText(CComboBox& combo)
{
    int index = combo.GetCurSel();
    if (index < 0)
        return CStr();
    CString text;
    combo.GetLBText(index, text);
    return CStr(text.GetString());
}

}  // namespace

// ---------------------------------------------------------------------------
// QuestEdit

QuestEdit QuestEdit::FromQuest(const Quest& quest)
{
    // Takes a copy of the quest's editable state. A new field has to be added here, in operator==
    // and in StoreFieldsInto, or its edits will be missed or lost.
    QuestEdit e;
    e.id = quest.GetId();
    e.name = quest.GetName();
    e.automatic = quest.IsAutomatic();
    e.conditionToGive = quest.GetConditionToGive();
    e.precedingQuests = quest.GetPrecedingQuests();
    e.subQuestsCondition = quest.GetSubQuestsCondition();
    e.checkAll = quest.GetCheckAll();
    e.onTake = quest.GetOnTake();
    e.onComplete = quest.GetOnComplete();
    e.onFail = quest.GetOnFail();
    e.onCanBeGiven = quest.GetOnCanBeGiven();
    e.timeForComplete = quest.GetTimeForComplete();
    e.levels = quest.GetLevels();
    return e;
}

// IsQuestModified rests on this comparison, so a field left out here could be edited without the
// save question appearing.
bool QuestEdit::operator==(const QuestEdit& o) const
{
    return id == o.id && name == o.name && automatic == o.automatic && conditionToGive == o.conditionToGive &&
           precedingQuests == o.precedingQuests && subQuestsCondition == o.subQuestsCondition &&
           checkAll == o.checkAll && onTake == o.onTake && onComplete == o.onComplete && onFail == o.onFail &&
           onCanBeGiven == o.onCanBeGiven && timeForComplete == o.timeForComplete && levels == o.levels;
}

// The id and the name are not stored here. A caller that wants a changed name in the quest has to
// see to it separately.
void QuestEdit::StoreFieldsInto(Quest& quest) const
{
    quest.SetAutomatic(automatic);
    quest.SetConditionToGive(conditionToGive);
    // Resetting an unchanged list would reorder the dependents of the quests
    // it names for nothing.
    if (quest.GetPrecedingQuests() != precedingQuests)
        quest.SetPrecedingQuests(precedingQuests);
    quest.SetSubQuestsCondition(subQuestsCondition);
    quest.SetCheckAll(checkAll);
    quest.SetOnTake(onTake);
    quest.SetOnComplete(onComplete);
    quest.SetOnFail(onFail);
    quest.SetOnCanBeGiven(onCanBeGiven);
    quest.SetTimeForComplete(timeForComplete);
    quest.SetLevels(levels);
}

// Empty pieces are dropped, so doubled or trailing separators add no names: the pieces "a", "" and
// "b" give "a" and "b".
std::vector<CStr> SplitNames(const CStr& text)
{
    std::vector<CStr> pieces;
    SplitString(pieces, text);
    std::vector<CStr> names;
    for (const CStr& piece : pieces)
        if (!piece.empty())
            names.push_back(piece);
    return names;
}

// ---------------------------------------------------------------------------
// Showing and clearing

void CDlgQuests::ShowQuestParams(const Quest& quest)
{
    m_name.SetText(quest.GetName().c_str());
    // The yes/no boxes carry 1 and 0 as item data, and ReadQuestFromControls turns them back into
    // a bool.
    ShowValue(m_automatic, quest.IsAutomatic() ? 1 : 0);
    ShowValue(m_giveOperator, quest.GetConditionToGive().op);
    ShowValue(m_giveType, quest.GetConditionToGive().type);
    // The names are appended, so a box not emptied since the last quest would show both quests'
    // names, and reading back would take them all for this one.
    AppendItems(m_precedingQuests, quest.GetPrecedingQuests());
    ShowValue(m_subQuestCondition, quest.GetSubQuestsCondition());
    ShowValue(m_checkAll, quest.GetCheckAll() ? 1 : 0);
    m_onTake.SetText(quest.GetOnTake().c_str());
    m_onComplete.SetText(quest.GetOnComplete().c_str());
    m_onFail.SetText(quest.GetOnFail().c_str());
    m_onCanBeGiven.SetText(quest.GetOnCanBeGiven().c_str());
    m_timeForComplete.SetText(FormatTimeForComplete(quest.GetTimeForComplete()).c_str());
    AppendItems(m_levels, quest.GetLevels());
    EnableQuestControls(true);
}

void CDlgQuests::ShowQuestInfo(const Quest& quest)
{
    PvQuestInfo* stored = m_infos->FindQuestInfo(quest.GetName());
    const PvQuestInfo empty;
    // Without a stored record the blank one is shown, so the fields end up empty. The blank object
    // must live as long as the reference to it.
    const PvQuestInfo& info = stored ? *stored : empty;
    // A record that exists but is switched off still has its texts shown, only in disabled
    // controls.
    EnableOptionalControls(stored && stored->IsEnabled());
    m_briefDiz.SetText(info.GetBriefDiz().c_str());
    m_fullDiz.SetText(info.GetFullDiz().c_str());
    m_literaryDiz.SetText(info.GetLiteraryDiz().c_str());
    m_smallImage.SetText(info.GetSmallImage().c_str());
    m_largeImage.SetText(info.GetLargeImage().c_str());
    m_hirerName.SetText(info.GetHirerName().c_str());
    AppendItems(m_maps, info.GetMapNames());
    ShowValue(m_isMainQuest, info.IsMainQuest() ? 1 : 0);
    // No map may stay selected, because ReadQuestInfoFromControls takes a selected map as one
    // whose position should be read from the controls.
    m_maps.SetCurSel(-1);
}

void CDlgQuests::ClearControls()
{
    for (CNotifyingEdit* edit : {&m_name, &m_onTake, &m_onComplete, &m_onFail, &m_onCanBeGiven, &m_briefDiz,
                                 &m_fullDiz, &m_literaryDiz, &m_timeForComplete, &m_coordinates, &m_targetObj,
                                 &m_smallImage, &m_largeImage, &m_hirerName})
        edit->SetText("");
    for (CComboBox* combo :
         {&m_automatic, &m_giveOperator, &m_giveType, &m_subQuestCondition, &m_checkAll, &m_isMainQuest})
        combo->Clear();
    // These boxes hold entries belonging to one quest, so their items go. The boxes above keep
    // their fixed items, which ShowValue finds by item data.
    for (CComboBox* combo : {&m_precedingQuests, &m_maps, &m_levels})
        combo->ResetContent();
    EnableQuestControls(false);
    EnableOptionalControls(false);
}

void CDlgQuests::EnableQuestControls(bool on)
{
    for (CNotifyingEdit* edit : {&m_name, &m_onTake, &m_onComplete, &m_onFail, &m_onCanBeGiven, &m_timeForComplete})
        edit->EnableWithPartner(on);
    for (CComboBox* combo : {&m_automatic, &m_giveOperator, &m_giveType, &m_precedingQuests, &m_subQuestCondition,
                             &m_checkAll, &m_levels})
        combo->EnableWindow(on);
}

void CDlgQuests::EnableOptionalControls(bool on)
{
    // Setting the check from code sends no click, so OnBnClickedOptionalParams doesn't run and the
    // record isn't changed.
    m_optional.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    for (CNotifyingEdit* edit :
         {&m_briefDiz, &m_fullDiz, &m_literaryDiz, &m_targetObj, &m_smallImage, &m_largeImage, &m_hirerName})
        edit->EnableWithPartner(on);
    m_maps.EnableWindow(on);
    m_isMainQuest.EnableWindow(on);
    // Which position controls are usable depends on the selected map, so UpdateMapControls has the
    // last word and may disable the target field enabled just above.
    if (on)
    {
        UpdateMapControls();
        return;
    }
    m_coordinates.EnableWithPartner(false);
    m_targetObj.EnableWithPartner(false);
    for (CButton* button : {&m_setCoordinates, &m_setTargetObj, &m_coordinatesRadio, &m_targetObjRadio})
        button->EnableWindow(FALSE);
}

void CDlgQuests::UpdateMapControls()
{
    CStr map = SelectedItemText(m_maps);
    bool selected = m_maps.GetCurSel() >= 0;
    // The kind stays at none without a selected map or a stored record. Both radio buttons are
    // then unchecked and both position fields disabled.
    AuxInfoKind kind = AUX_NONE;
    if (selected)
        if (PvQuestInfo* info = SelectedQuestInfo())
            kind = info->GetMapInfoKind(map);
    m_mapRemove.EnableWindow(selected);
    m_coordinatesRadio.EnableWindow(selected);
    m_targetObjRadio.EnableWindow(selected);
    // The radio buttons are set from the stored kind, so a choice clicked but not yet stored is
    // gone after this call.
    m_coordinatesRadio.SetCheck(kind == AUX_COORDINATE ? BST_CHECKED : BST_UNCHECKED);
    m_targetObjRadio.SetCheck(kind == AUX_TARGET_OBJECT ? BST_CHECKED : BST_UNCHECKED);
    m_coordinates.EnableWithPartner(kind == AUX_COORDINATE);
    m_setCoordinates.EnableWindow(kind == AUX_COORDINATE);
    m_targetObj.EnableWithPartner(kind == AUX_TARGET_OBJECT);
    m_setTargetObj.EnableWindow(kind == AUX_TARGET_OBJECT);
    // Adding depends only on the box having text, so a typed name that isn't in the list enables
    // the button.
    m_mapAdd.EnableWindow(!GetWindowTextCStr(&m_maps).empty());
}

// ---------------------------------------------------------------------------
// Reading back

QuestEdit CDlgQuests::ReadQuestFromControls()
{
    PvQuest* stored = GetSelectedQuest();
    if (!stored)
        return QuestEdit();
    // Starting from the stored quest keeps its id, and also the values of boxes that have no
    // selection. An untouched page therefore compares equal to the quest.
    QuestEdit e = QuestEdit::FromQuest(*stored);
    e.name = GetWindowTextCStr(&m_name);
    int automatic = SelectedData(m_automatic);
    if (automatic != -1)
        e.automatic = automatic != 0;
    int op = SelectedData(m_giveOperator);
    // Unlike the yes/no boxes, an unselected operator or type reads as 0 instead of keeping the
    // stored value.
    e.conditionToGive.op = op == -1 ? 0 : op;
    int type = SelectedData(m_giveType);
    e.conditionToGive.type = type == -1 ? 0 : type;
    // The whole list is taken from the box. This is how a name removed from the box counts as a
    // change and later reaches the quest.
    e.precedingQuests = GetComboItemTexts(&m_precedingQuests);
    int sub = SelectedData(m_subQuestCondition);
    if (sub != -1)
        e.subQuestsCondition = sub;
    int checkAll = SelectedData(m_checkAll);
    if (checkAll != -1)
        e.checkAll = checkAll != 0;
    e.onTake = GetWindowTextCStr(&m_onTake);
    e.onComplete = GetWindowTextCStr(&m_onComplete);
    e.onFail = GetWindowTextCStr(&m_onFail);
    e.onCanBeGiven = GetWindowTextCStr(&m_onCanBeGiven);
    // The text holds whole minutes only, so a stored limit shown and not
    // edited reads back as itself, milliseconds and all.
    CStr time = GetWindowTextCStr(&m_timeForComplete);
    // The comparison is between texts. A limit of 90,000 ms is not a whole number of minutes and
    // couldn't survive being parsed back, so equal texts keep the stored value.
    if (time != FormatTimeForComplete(stored->GetTimeForComplete()))
        e.timeForComplete = ParseTimeForComplete(time.c_str());
    e.levels = GetComboItemTexts(&m_levels);
    return e;
}

bool CDlgQuests::ParseCoordinate(const CStr& text, CVector& out)
{
    // Exactly three non-empty pieces are required. Only their count is checked, and out is left
    // untouched when it is wrong.
    if (SplitNames(text).size() != 3)
        return false;
    StrToVector(out, text);
    return true;
}

// The map is added on every path through this method. A missing or incomplete position only means
// that it is added without one.
void CDlgQuests::AddMapWithChosenPosition(PvQuestInfo& info, const CStr& map)
{
    if (m_coordinatesRadio.GetCheck() == BST_CHECKED)
    {
        CStr text = GetWindowTextCStr(&m_coordinates);
        CVector point(0, 0, 0);
        if (text.empty())
            info.AddMap(map);
        else if (ParseCoordinate(text, point))
            info.AddMapWithCoordinate(map, &point);
        else
        {
            Ask("Неполный список координат. Координаты будут проигнорированы.", "Предупреждение",
                MB_OK | MB_ICONWARNING);
            info.AddMap(map);
        }
    }
    else if (m_targetObjRadio.GetCheck() == BST_CHECKED)
    {
        CStr target = GetWindowTextCStr(&m_targetObj);
        if (target.empty())
            info.AddMap(map);
        else
            info.AddMapWithTarget(map, target);
    }
    else
        info.AddMap(map);
}

PvQuestInfo CDlgQuests::ReadQuestInfoFromControls()
{
    PvQuestInfo info;
    PvQuest* quest = GetSelectedQuest();
    if (!quest)
        return info;
    // A copy of the stored record is the starting point, so its enabled flag and the maps that
    // aren't selected keep their stored state. The record itself isn't touched.
    if (PvQuestInfo* stored = m_infos->FindQuestInfo(quest->GetName()))
        info = *stored;
    info.SetBriefDiz(GetWindowTextCStr(&m_briefDiz));
    info.SetFullDiz(GetWindowTextCStr(&m_fullDiz));
    info.SetLiteraryDiz(GetWindowTextCStr(&m_literaryDiz));
    info.SetSmallImage(GetWindowTextCStr(&m_smallImage));
    info.SetLargeImage(GetWindowTextCStr(&m_largeImage));
    info.SetHirerName(GetWindowTextCStr(&m_hirerName));
    int isMain = SelectedData(m_isMainQuest);
    if (isMain != -1)
        info.SetMainQuest(isMain != 0);
    CStr map = SelectedItemText(m_maps);
    // Only the selected map's position can be on the controls, so it is the only one read back.
    if (!map.empty())
        AddMapWithChosenPosition(info, map);
    return info;
}

bool CDlgQuests::IsQuestModified()
{
    PvQuest* quest = GetSelectedQuest();
    // Both sides are built from the same stored quest, so a difference can come only from the
    // controls.
    return quest && ReadQuestFromControls() != QuestEdit::FromQuest(*quest);
}

bool CDlgQuests::IsQuestInfoModified()
{
    PvQuest* quest = GetSelectedQuest();
    if (!quest)
        return false;
    if (PvQuestInfo* stored = m_infos->FindQuestInfo(quest->GetName()))
        return ReadQuestInfoFromControls() != *stored;
    // With no stored record there is nothing to compare with, so the check box alone decides
    // whether there is something to save.
    return m_optional.GetCheck() == BST_CHECKED;
}

// Returns null both when no quest is selected and when the selected one has no record. Changes
// made through the pointer go straight into the page's stored data.
PvQuestInfo* CDlgQuests::SelectedQuestInfo()
{
    PvQuest* quest = GetSelectedQuest();
    return quest ? m_infos->FindQuestInfo(quest->GetName()) : nullptr;
}

// ---------------------------------------------------------------------------
// Preceding quests and levels

void CDlgQuests::OnBnClickedAddPrecedingQuest()
{
    PvQuest* quest = GetSelectedQuest();
    if (!quest)
        return;
    CStr name = GetWindowTextCStr(&m_precedingQuests);
    if (name.empty())
    {
        Ask("Нельзя добавить пустое имя квеста", "Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    // The check reads the stored quest, not the box. A name taken out of the box but not yet
    // applied still counts as present.
    if (Contains(quest->GetPrecedingQuests(), name))
    {
        Ask("Квест с таким именем уже есть\nв списке предшествующих квестов", "Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    int id = g_QuestManager->GetQuestIdByName(name);
    // A quest may be named before it exists. If the user agrees, the name is stored with id -1.
    if (id == -1 && Ask("Квеста с таким именем не существует.\nВсе равно добавить его в список предшествующих "
                        "квестов?",
                        "Предупреждение", MB_YESNO | MB_ICONWARNING) == IDNO)
        return;
    quest->AddPrecedingQuest(name, id);
    m_precedingQuests.AddString(name.c_str());
    // The name went into the model at once: the save question must know it.
    m_modified = true;
}

void CDlgQuests::OnBnClickedRemovePrecedingQuest()
{
    if (!GetSelectedQuest())
        return;
    int index = m_precedingQuests.GetCurSel();
    if (index < 0)
        return;
    // The name is read while the entry still exists, since the question needs it.
    CStr name = SelectedItemText(m_precedingQuests);
    if (Ask((CStr("Удалить имя квеста ") + name + " из списка предшествующих?").c_str(),
            "Удаление имени предшествующего квеста", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    // Only the box changes here. The quest keeps the name until the controls are applied, and
    // IsQuestModified notices the difference, so m_modified isn't set.
    m_precedingQuests.DeleteString(index);
    m_precedingQuests.SetCurSel(-1);
}

void CDlgQuests::OnBnClickedAddLevel()
{
    PvQuest* quest = GetSelectedQuest();
    if (!quest)
        return;
    CStr name = GetWindowTextCStr(&m_levels);
    if (name.empty())
    {
        Ask("Нельзя добавить пустое имя карты", "Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    if (Contains(quest->GetLevels(), name))
    {
        Ask("Карта с таким именем уже есть\nв списке", "Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    // The level goes into the quest at once, as a preceding quest does, but nothing checks that a
    // map of that name exists.
    quest->AddLevel(name);
    m_levels.AddString(name.c_str());
    m_modified = true;
}

void CDlgQuests::OnBnClickedRemoveLevel()
{
    if (!GetSelectedQuest())
        return;
    int index = m_levels.GetCurSel();
    if (index < 0)
        return;
    CStr name = SelectedItemText(m_levels);
    if (Ask((CStr("Удалить название карты ") + name + " из списка?").c_str(), "Удаление названия карты",
            MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    // As with preceding quests, the removal stays in the box until the page is applied.
    m_levels.DeleteString(index);
    m_levels.SetCurSel(-1);
}

// ---------------------------------------------------------------------------
// Maps and map positions

void CDlgQuests::OnBnClickedAddMap()
{
    PvQuestInfo* info = SelectedQuestInfo();
    // Maps live in the quest's information record, so without one there is nothing to add to.
    // Ticking the optional check box creates it.
    if (!info)
        return;
    CStr map = GetWindowTextCStr(&m_maps);
    if (map.empty())
    {
        Ask("Пустое имя карты", "Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    if (info->HasMap(map))
    {
        Ask("Карта уже существует в списке", "Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    // This writes straight into the stored record, which is why m_modified is set by hand below.
    AddMapWithChosenPosition(*info, map);
    m_maps.AddString(map.c_str());
    m_modified = true;
}

void CDlgQuests::OnBnClickedRemoveMap()
{
    PvQuestInfo* info = SelectedQuestInfo();
    int index = m_maps.GetCurSel();
    if (!info || index < 0)
        return;
    // Unlike levels, a map leaves the stored record at once, and the box follows only if the
    // record gave it up.
    if (!info->RemoveMap(SelectedItemText(m_maps)))
        return;
    m_maps.DeleteString(index);
    m_maps.SetCurSel(-1);
    // SetCurSel sends no selection-change notification, so the buttons have to be updated
    // explicitly.
    UpdateMapControls();
    m_modified = true;
}

void CDlgQuests::OnBnClickedSetCoordinates()
{
    PvQuestInfo* info = SelectedQuestInfo();
    if (!info || m_maps.GetCurSel() < 0 || m_coordinatesRadio.GetCheck() != BST_CHECKED)
        return;
    CStr map = SelectedItemText(m_maps);
    CStr text = GetWindowTextCStr(&m_coordinates);
    CVector point(0, 0, 0);
    // Empty text clears the coordinate silently. Text without exactly three parts brings up the
    // warning and then clears it too.
    if (!text.empty() && ParseCoordinate(text, point))
        info->SetMapCoordinate(map, &point);
    else
    {
        if (!text.empty())
            Ask("Неполный список координат.", "Предупреждение", MB_OK | MB_ICONWARNING);
        info->SetMapCoordinate(map, nullptr);
    }
    m_modified = true;
}

void CDlgQuests::OnBnClickedSetTargetObj()
{
    PvQuestInfo* info = SelectedQuestInfo();
    if (!info || m_maps.GetCurSel() < 0 || m_targetObjRadio.GetCheck() != BST_CHECKED)
        return;
    info->SetMapTargetObjName(SelectedItemText(m_maps), GetWindowTextCStr(&m_targetObj));
    m_modified = true;
}

void CDlgQuests::OnBnClickedCoordinatesRadio()
{
    // The radio button only switches which field can be edited. The stored position changes when
    // the matching Set button is pressed.
    m_coordinates.EnableWithPartner(true);
    m_setCoordinates.EnableWindow(TRUE);
    m_targetObj.EnableWithPartner(false);
    m_setTargetObj.EnableWindow(FALSE);
}

void CDlgQuests::OnBnClickedTargetObjRadio()
{
    // The counterpart of the coordinates radio button: the record keeps its old kind until the
    // target is set.
    m_targetObj.EnableWithPartner(true);
    m_setTargetObj.EnableWindow(TRUE);
    m_coordinates.EnableWithPartner(false);
    m_setCoordinates.EnableWindow(FALSE);
}

void CDlgQuests::OnCbnSelchangeMaps()
{
    // During a selection change the edit part may still show the previous text, so the name is
    // taken from the list entry.
    CStr map = SelectedItemText(m_maps);
    PvQuestInfo* info = SelectedQuestInfo();
    CStr coordinate;
    CStr target;
    if (m_maps.GetCurSel() >= 0 && info)
    {
        AuxInfoKind kind = info->GetMapInfoKind(map);
        if (kind == AUX_TARGET_OBJECT)
            target = info->GetMapTargetObjName(map);
        else if (kind == AUX_COORDINATE)
            if (const CVector* point = info->GetMapCoordinate(map))
                coordinate = CStr(*point);
    }
    // Both fields are written each time, so the one that doesn't apply is blanked and can't keep
    // the previous map's value.
    m_coordinates.SetText(coordinate.c_str());
    m_targetObj.SetText(target.c_str());
    UpdateMapControls();
}

void CDlgQuests::OnCbnEditchangeMaps()
{
    // Typing can drop the list selection and fill or empty the text, and the map buttons depend on
    // both.
    UpdateMapControls();
}

// ---------------------------------------------------------------------------
// The optional-information check box

void CDlgQuests::OnBnClickedOptionalParams()
{
    bool on = m_optional.GetCheck() == BST_CHECKED;
    EnableOptionalControls(on);
    PvQuest* quest = GetSelectedQuest();
    if (!quest)
        return;
    // Unticking switches the record off but keeps its texts and maps, so ticking again brings them
    // back. Without a record, ticking creates one from the controls and unticking does nothing.
    if (PvQuestInfo* info = m_infos->FindQuestInfo(quest->GetName()))
    {
        if (info->IsEnabled() != on)
            m_modified = true;
        info->SetEnabled(on);
    }
    else if (on && m_infos->AddQuestInfo(ReadQuestInfoFromControls(), quest->GetName()))
        m_modified = true;
}
