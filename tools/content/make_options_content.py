#!/usr/bin/env python3
"""Writes the option pages' texts into both demo languages:

    Content/Language/*/StringLiterals.xml     the options menu's entries, the rows' labels,
        choices and descriptions, and the bodies of the confirmations and notices
    Content/Language/*/SubstituteLiterals.xml   "$EmojiContainer", the picture every choice of the
        player-colour row shows (tinted with that colour), and "$Button_<code>", the names the key
        remapping page gives the buttons whose code is no plain letter, digit or function key

A text that a language file holds already is kept as it stands; only missing ids are added, so
running the tool again changes nothing.

    tools/content/make_options_content.py [REPO_ROOT]"""
import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
from irr_scene import add_lines, string_literal_id  # noqa: E402

ENGLISH = {
    4: "Options", 10: "Game", 11: "Advanced graphics", 12: "Controls", 15: "Audio", 17: "Reset all settings",
    18: "Display", 20: "Sound effects volume", 21: "Voice volume", 22: "Music volume",
    25: "Mute in background", 27: "Master volume", 30: "Language", 34: "Run in background",
    35: "Dialogue text", 36: "Camera shake", 37: "Player colour", 40: "Vibration", 41: "Gamepad sensitivity",
    42: "Gamepad invert", 43: "Ignore joystick", 50: "Resolution", 51: "Fullscreen", 53: "Vertical sync",
    54: "Quality preset", 55: "Shadows", 58: "Anti-aliasing", 60: "Ambient occlusion", 61: "Bloom and vignette",
    62: "Motion blur", 64: "Grass", 66: "Field of view", 73: "Mouse sensitivity", 74: "Mouse invert",
    75: "Remap keys", 77: "Reset key bindings", 78: "Pause key closes menus", 79: "Ctrl-click is right click",
    96: "Erase all saved games", 100: "On", 101: "Off", 102: "Yes", 103: "No", 108: "High", 109: "Medium",
    110: "Low", 113: "None", 118: "Horizontal", 119: "Vertical", 120: "Both", 125: "Device", 126: "OK",
    129: "Animated", 133: "Ultra", 134: "Custom", 136: "Full", 142: "Instant", 250: "Gamepad", 251: "Keyboard",
    252: "Joystick", 253: "Mouse", 254: "Mouse and keyboard",
    1004: "Reset every setting to its default value?",
    1005: "Erase every saved game? This cannot be undone.",
    1007: "The new display settings take effect when the game starts again.",
    1008: "Reset every key and button to its default action?",
    1010: "Every saved game was erased.",
    10020: "How loud the sound effects play.",
    10021: "How loud the voices speak.",
    10022: "How loud the music plays.",
    10025: "Silence the game while its window is in the background.",
    10027: "The volume of everything the game plays.",
    10030: "The language of the game's texts.",
    10040: "How strongly the gamepad vibrates.",
    10041: "How fast the gamepad turns the view.",
    10042: "Which of the gamepad's look axes are turned around.",
    10043: "Ignore everything a joystick reports.",
    10050: "The size of the picture in pixels.",
    10051: "Play in a window or on the whole screen.",
    10056: "The quality and reach of the shadows.",
    10073: "How fast the mouse turns the view.",
    10074: "Which of the mouse's axes are turned around.",
    10075: "Choose the keys and buttons of every action.",
    10077: "Give every action its first keys and buttons again.",
    10096: "Erase the progress of every save slot.",
}

RUSSIAN = {
    4: "Настройки", 10: "Игра", 11: "Расширенная графика", 12: "Управление", 15: "Звук",
    17: "Сбросить все настройки", 18: "Экран", 20: "Громкость эффектов", 21: "Громкость голосов",
    22: "Громкость музыки", 25: "Тишина в фоне", 27: "Общая громкость", 30: "Язык", 34: "Работать в фоне",
    35: "Текст диалогов", 36: "Тряска камеры", 37: "Цвет игрока", 40: "Вибрация",
    41: "Чувствительность геймпада", 42: "Инверсия геймпада", 43: "Не слушать джойстик", 50: "Разрешение",
    51: "Полный экран", 53: "Вертикальная синхронизация", 54: "Набор качества", 55: "Тени",
    58: "Сглаживание", 60: "Затенение окружения", 61: "Свечение и виньетка", 62: "Размытие в движении",
    64: "Трава", 66: "Поле зрения", 73: "Чувствительность мыши", 74: "Инверсия мыши",
    75: "Назначить клавиши", 77: "Сбросить назначения", 78: "Пауза закрывает меню",
    79: "Ctrl и щелчок — правый щелчок", 96: "Стереть все сохранения", 100: "Вкл.", 101: "Выкл.",
    102: "Да", 103: "Нет", 108: "Высокое", 109: "Среднее", 110: "Низкое", 113: "Нет",
    118: "По горизонтали", 119: "По вертикали", 120: "Обе оси", 125: "Устройство", 126: "ОК",
    129: "Анимированный", 133: "Максимальное", 134: "Своё", 136: "Полное", 142: "Сразу", 250: "Геймпад",
    251: "Клавиатура", 252: "Джойстик", 253: "Мышь", 254: "Мышь и клавиатура",
    1004: "Вернуть всем настройкам значения по умолчанию?",
    1005: "Стереть все сохранения? Это нельзя отменить.",
    1007: "Новые настройки экрана вступят в силу после перезапуска игры.",
    1008: "Вернуть всем клавишам и кнопкам действия по умолчанию?",
    1010: "Все сохранения стёрты.",
    10020: "Громкость звуковых эффектов.",
    10021: "Громкость голосов персонажей.",
    10022: "Громкость музыки.",
    10025: "Игра молчит, пока её окно в фоне.",
    10027: "Громкость всего, что звучит в игре.",
    10030: "Язык текстов игры.",
    10040: "Сила вибрации геймпада.",
    10041: "Скорость поворота обзора геймпадом.",
    10042: "Какие оси обзора геймпада перевёрнуты.",
    10043: "Не принимать ничего от джойстика.",
    10050: "Размер изображения в пикселях.",
    10051: "Играть в окне или на весь экран.",
    10056: "Качество и дальность теней.",
    10073: "Скорость поворота обзора мышью.",
    10074: "Какие оси мыши перевёрнуты.",
    10075: "Выберите клавиши и кнопки для каждого действия.",
    10077: "Вернуть каждому действию его первые клавиши и кнопки.",
    10096: "Стереть прогресс во всех ячейках сохранений.",
}

STRINGS = {"English": ENGLISH, "Russian": RUSSIAN}

# The player-colour choice: the heart sticker of Content/Definitions/Emoji.xml, which the row
# tints with each colour.
SUBSTITUTES = {"$EmojiContainer": "$EmojiLove"}

# The buttons' names as a player reads them, by the bindings' button codes.
BUTTON_NAMES = {
    "English": {
        "KEY_SPACE": "Space", "KEY_RETURN": "Enter", "KEY_ESCAPE": "Esc", "KEY_TAB": "Tab",
        "KEY_BACK": "Backspace", "KEY_DELETE": "Delete", "KEY_UP": "Up arrow", "KEY_DOWN": "Down arrow",
        "KEY_LEFT": "Left arrow", "KEY_RIGHT": "Right arrow", "KEY_LSHIFT": "Left Shift",
        "KEY_RSHIFT": "Right Shift", "KEY_LCONTROL": "Left Ctrl", "KEY_RCONTROL": "Right Ctrl",
        "KEY_LMENU": "Left Alt", "KEY_RMENU": "Right Alt", "KEY_PLUS": "+", "KEY_MINUS": "-",
        "KEY_CAPITAL": "Caps Lock", "KEY_PAUSE": "Pause",
        "MOUSE_LEFT": "Left mouse button", "MOUSE_MIDDLE": "Middle mouse button",
        "MOUSE_RIGHT": "Right mouse button", "MOUSE_XBUTTON1": "Mouse button 4", "MOUSE_XBUTTON2": "Mouse button 5",
        "MOUSE_WHEEL": "Mouse wheel", "MOUSE_WHEEL_POS": "Mouse wheel up", "MOUSE_WHEEL_NEG": "Mouse wheel down",
        "MOUSE_MIDDLE_HOLD": "Hold middle mouse button",
    },
    "Russian": {
        "KEY_SPACE": "Пробел", "KEY_RETURN": "Enter", "KEY_ESCAPE": "Esc", "KEY_TAB": "Tab",
        "KEY_BACK": "Backspace", "KEY_DELETE": "Delete", "KEY_UP": "Стрелка вверх", "KEY_DOWN": "Стрелка вниз",
        "KEY_LEFT": "Стрелка влево", "KEY_RIGHT": "Стрелка вправо", "KEY_LSHIFT": "Левый Shift",
        "KEY_RSHIFT": "Правый Shift", "KEY_LCONTROL": "Левый Ctrl", "KEY_RCONTROL": "Правый Ctrl",
        "KEY_LMENU": "Левый Alt", "KEY_RMENU": "Правый Alt", "KEY_PLUS": "+", "KEY_MINUS": "-",
        "KEY_CAPITAL": "Caps Lock", "KEY_PAUSE": "Pause",
        "MOUSE_LEFT": "Левая кнопка мыши", "MOUSE_MIDDLE": "Средняя кнопка мыши",
        "MOUSE_RIGHT": "Правая кнопка мыши", "MOUSE_XBUTTON1": "Кнопка мыши 4", "MOUSE_XBUTTON2": "Кнопка мыши 5",
        "MOUSE_WHEEL": "Колесо мыши", "MOUSE_WHEEL_POS": "Колесо мыши вверх", "MOUSE_WHEEL_NEG": "Колесо мыши вниз",
        "MOUSE_MIDDLE_HOLD": "Удерживать среднюю кнопку мыши",
    },
}


def substitute_id(line):
    found = re.search(r'<SubstituteLiteral id="([^"]+)"', line)
    return found.group(1) if found else None


def missing(path, texts, key, row):
    """The rows for the keys of texts that the file does not hold yet."""
    present = {key(line) for line in Path(path).read_text(encoding="utf-8").splitlines()}
    return {ident: row(ident, text) for ident, text in texts.items() if ident not in present}


def write_language(root, language):
    folder = Path(root) / "Content/Language" / language
    written = []
    literals = folder / "StringLiterals.xml"
    rows = missing(literals, STRINGS[language], string_literal_id,
                   lambda ident, text: '  <StringLiteral id="%d" text=%s/>' % (ident, quoteattr(text)))
    if rows:
        written.append(add_lines(literals, "</StringLiterals>", rows, string_literal_id))
    substitutes = folder / "SubstituteLiterals.xml"
    texts = dict(SUBSTITUTES)
    texts.update({"$Button_" + code: name for code, name in BUTTON_NAMES[language].items()})
    rows = missing(substitutes, texts, substitute_id,
                   lambda ident, text: '  <SubstituteLiteral id=%s text=%s/>' % (quoteattr(ident), quoteattr(text)))
    if rows:
        written.append(add_lines(substitutes, "</SubstituteLiterals>", rows, substitute_id))
    return written


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    for language in STRINGS:
        for path in write_language(root, language):
            print("wrote", path)


if __name__ == "__main__":
    main()
